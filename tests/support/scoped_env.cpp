/*
 * Changes host environment variables and remembers the value each had before its first change, so
 * Restore can put every one back. Set records that earlier value once per name and then applies
 * the new one through PutEnv; Restore replays the records in reverse and empties them.
 */
#include "tests/support/scoped_env.h"

#include <stdlib.h>

#include <algorithm>

namespace qztest {

void PutEnv(const std::string& name, const char* value) {
#ifdef _WIN32
  // The empty value removes the variable, as the product sees an empty one.
  ::_putenv_s(name.c_str(), value ? value : "");
#else
  if (value)
    ::setenv(name.c_str(), value, 1);
  else
    ::unsetenv(name.c_str());
#endif
}

void ScopedEnv::Set(const std::string& name, const char* value) {
  // Only the first change of a name saves its old value, so after Set(A,"1") and then Set(A,"2"),
  // Restore returns A to what it was before "1".
  const bool seen = std::any_of(saved_.begin(), saved_.end(), [&](const auto& s) { return s.first == name; });
  if (!seen) {
    const char* old = ::getenv(name.c_str());
    // A variable that was absent is saved as nullopt, so Restore unsets it rather than setting it
    // empty.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  PutEnv(name, value);
}

void ScopedEnv::Restore() {
  // Goes newest first and passes nullptr for absent variables, which PutEnv turns into an unset on
  // POSIX.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) PutEnv(it->first, it->second ? it->second->c_str() : nullptr);
  saved_.clear();
}

}  // namespace qztest
