// The eight component databases in their real formats, as a user has them
// installed and as a release ships them. Each user database holds an entry
// of the user's own ("USER") and one that the shipped database replaces
// ("SHARED", old value 1, shipped value 2); the shipped one also brings a
// new entry ("NEWPART").
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/database_doc.h"
#include "archive/database_file.h"
#include "platform/base/text.h"
#include "platform/host/machine.h"
#include "tests/support/temp_machine.h"

namespace qztest {

// Installed text has USER (V=9) and SHARED (V=1); shipped text has shared (V=2) and NEWPART (V=3).
// The shipped text spells shared in lower case, so the two names differ by case alone. Lines end
// in CRLF.
inline std::string ModelLibrary(const std::string& type, bool shipped) {
  if (shipped) return "* shipped\r\n.model shared " + type + "(V=2)\r\n.model NEWPART " + type + "(V=3)\r\n";
  return "* mine\r\n.model USER " + type + "(V=9)\r\n.model SHARED " + type + "(V=1)\r\n";
}

template <class Doc>
std::string ArchiveDatabase(bool shipped, const std::function<void(typename Doc::Record&, float)>& value) {
  Doc doc;
  auto add = [&](const char16_t* part, float v) {
    auto rec = std::make_unique<typename Doc::Record>();
    rec->manufacturer = u"Orvane";
    rec->partNumber = part;
    value(*rec, v);
    // The document owns each record once it is moved in.
    doc.Records().push_back(std::move(rec));
  };
  if (shipped) {
    add(u"shared", 2);
    add(u"NEWPART", 3);
  } else {
    add(u"USER", 9);
    add(u"SHARED", 1);
  }
  return qz::DatabaseBytes(doc);
}

inline std::string Capacitors(bool shipped) {
  return ArchiveDatabase<qz::CCapacitorDoc>(shipped, [](qz::CCapacitorRec& r, float v) { r.capacitance = v; });
}
inline std::string Inductors(bool shipped) {
  return ArchiveDatabase<qz::CInductorDoc>(shipped, [](qz::CInductorRec& r, float v) { r.inductance = v; });
}
inline std::string Resistors(bool shipped) {
  return ArchiveDatabase<qz::CResistorDoc>(shipped, [](qz::CResistorRec& r, float v) { r.resistance = v; });
}

struct UserDatabase {
  std::string name;  // in lib\cmp
  std::function<std::string(bool shipped)> make;
};

// In walk order.
inline const std::vector<UserDatabase>& UserDatabases() {
  // Built once, on first call. standard.bead and standard.ind both come from Inductors, so their
  // bytes are identical.
  static const std::vector<UserDatabase> dbs = {
      {"standard.bead", Inductors},
      {"standard.bjt", [](bool s) { return ModelLibrary("NPN", s); }},
      {"standard.cap", Capacitors},
      {"standard.dio", [](bool s) { return ModelLibrary("D", s); }},
      {"standard.ind", Inductors},
      {"standard.jft", [](bool s) { return ModelLibrary("NJF", s); }},
      {"standard.mos", [](bool s) { return ModelLibrary("VDMOS", s); }},
      {"standard.res", Resistors},
  };
  return dbs;
}

// Linear search by exact file name; an unknown name throws out_of_range carrying that name.
inline const UserDatabase& UserDatabaseNamed(const std::string& name) {
  for (const UserDatabase& db : UserDatabases())
    if (db.name == name) return db;
  throw std::out_of_range(name);
}

// The entries of a database as "name=value" texts, whatever its kind.
inline std::vector<std::string> Entries(const std::string& name, std::u16string_view path) {
  std::vector<std::string> out;
  // A file that ReadDatabase cannot load adds no entries rather than failing.
  auto archive = [&](auto read, auto value) {
    auto result = read(path);
    if (!result) return;
    for (const auto& r : (*result)->Records()) out.push_back(win::WideToUtf8(r->partNumber) + "=" + value(*r));
  };
  // Truncates toward zero: 2.0f gives "2".
  auto number = [](float v) { return std::to_string(int(v)); };
  // Only the file name picks the reader; standard.bead is read as an inductor database.
  if (name == "standard.cap")
    archive(qz::ReadDatabase<qz::CCapacitorDoc>, [&](const qz::CCapacitorRec& r) { return number(r.capacitance); });
  else if (name == "standard.ind" || name == "standard.bead")
    archive(qz::ReadDatabase<qz::CInductorDoc>, [&](const qz::CInductorRec& r) { return number(r.inductance); });
  else if (name == "standard.res")
    archive(qz::ReadDatabase<qz::CResistorDoc>, [&](const qz::CResistorRec& r) { return number(r.resistance); });
  else {
    // The leading newline lets a .model on the first line match the same "\n.model " search as the
    // rest.
    std::string text = "\n" + qztest::ReadHostFile(win::HostPath(path));
    // 8 is the length of "\n.model ", so pos + 8 is where the model name starts; ++pos moves past
    // the current match.
    for (size_t pos = 0; (pos = text.find("\n.model ", pos)) != std::string::npos; ++pos) {
      size_t nameEnd = text.find(' ', pos + 8);
      size_t v = text.find("V=", nameEnd);
      // Only the one character after "V=" is taken, enough for these one-digit values: the
      // installed line ".model USER NPN(V=9)" gives "USER=9".
      out.push_back(text.substr(pos + 8, nameEnd - pos - 8) + "=" + text.substr(v + 2, 1));
    }
  }
  // Sorting makes the result independent of file order: the shipped library gives "NEWPART=3"
  // before "shared=2", since upper-case letters sort first.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace qztest
