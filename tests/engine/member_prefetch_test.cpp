#include "engine/member_prefetch.h"

#include <gtest/gtest.h>

#include <string>

#include "packer.h"
#include "tests/support/test_catalogue.h"

namespace {

std::string Text(const std::string& name, size_t size) {
  std::string s;
  while (s.size() < size) s += name + " " + std::to_string(s.size()) + "\n";
  s.resize(size);
  return s;
}

std::string Taken(const qz::MemberBuffer* member) {
  if (!member) return "<none>";
  return {member->Bytes().begin(), member->Bytes().end()};
}

// A walk of plain, compressed, damaged and unwanted entries, some passed
// over by the worker, under budgets below one member, of a few members
// and above the whole walk: the worker gets every wanted sound member
// whole and in order, nothing for the rest, and the members waiting never
// hold more than the budget (or one member, where that is larger).
TEST(MemberPrefetch, HandsOverEachWantedMemberInWalkOrderWithinTheBudget) {
  qztest::TestCatalogue catalogue;
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, ".\\f%02d.txt", i);
    paths.push_back(name);
    catalogue.Add(name, Text(name, 3000 + size_t(i) * 700), i % 5 != 0);  // every fifth stored plain
  }
  qz::PayloadCatalogue walk = catalogue.Catalogue();
  // One member damaged: declined, for the file's way to judge.
  std::vector<unsigned char> damaged(walk.At(7).data, walk.At(7).data + walk.At(7).compressedSize);
  damaged[damaged.size() - 8] ^= 0x01;
  qz::PayloadEntry damagedEntry = walk.At(7);
  damagedEntry.data = damaged.data();
  std::vector<const qz::PayloadEntry*> index(walk.index, walk.index + walk.count);
  index[7] = &damagedEntry;
  walk.index = index.data();

  auto wanted = [](const qz::PayloadEntry& e) { return std::string(e.path) != ".\\f13.txt"; };
  size_t largest = 0;
  for (uint32_t p = 0; p < walk.count; ++p) largest = std::max<size_t>(largest, walk.At(p).size);
  for (size_t budget : {size_t(1000), size_t(12000), size_t(1) << 24}) {
    SCOPED_TRACE(budget);
    qz::MemberPrefetch prefetch(walk, wanted, budget);
    for (uint32_t p = 0; p < walk.count; ++p) {
      if (p % 9 == 4) continue;  // passed over by the worker
      const qz::PayloadEntry& e = walk.At(p);
      const std::string path = e.path;
      const bool expected = e.compressedSize != 0 && p != 7 && path != ".\\f13.txt";
      EXPECT_EQ(Taken(prefetch.Take(p)), expected ? catalogue.Content(path) : "<none>") << path;
    }
    EXPECT_LE(prefetch.PeakBytesReady(), std::max(budget, largest));
  }
}

// Ending the walk early, while the prefetch waits for room in its budget,
// stops its thread.
TEST(MemberPrefetch, StopsWhenTheWalkEndsEarly) {
  qztest::TestCatalogue catalogue;
  for (int i = 0; i < 30; ++i) catalogue.Add(".\\m" + std::to_string(i), Text("m", 5000));
  qz::PayloadCatalogue walk = catalogue.Catalogue();
  for (int taken : {0, 1, 5}) {
    qz::MemberPrefetch prefetch(walk, {}, 6000);
    for (int p = 0; p < taken; ++p) EXPECT_EQ(Taken(prefetch.Take(uint32_t(p))), catalogue.Content(walk.At(uint32_t(p)).path));
  }
}

}  // namespace
