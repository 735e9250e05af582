// User codes (which are also the passwords) as they are kept: a salted, slow
// Argon2id hash in libsodium's string form ("$argon2id$v=19$m=...,t=...,p=1$
// salt$hash"), never the code itself. Typed codes live in SecretText, whose
// memory is wiped when it is released.
//
// A code is compared as the system always has: trimmed and upper case.
#pragma once

#include <string>
#include <string_view>

namespace orv::shell {

// A typed secret; the buffer is wiped (sodium_memzero) on destruction and on
// clear(). Not copyable.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  SecretText(SecretText&& o) noexcept;
  SecretText& operator=(SecretText&& o) noexcept;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { clear(); }

  const std::string& view() const { return text_; }
  bool empty() const { return text_.empty(); }
  void clear();

 private:
  std::string text_;
};

// Wipes the bytes of a string and empties it.
void wipe(std::string& s);

// The code as compared: trimmed, upper case (UTF-8 aware).
SecretText normalizeCode(std::string_view typed);

// Work factors. Interactive is for real users; Minimum only for tests.
enum class HashCost { Interactive, Minimum };

// The hash string of a normalized code. Throws std::runtime_error when the
// library cannot allocate the memory the hash needs.
std::string hashCode(const SecretText& normalized, HashCost cost = HashCost::Interactive);

// Whether a stored value is a hash of this kind.
bool isCodeHash(std::string_view stored);

// Whether the normalized code matches the stored hash.
bool verifyCode(const SecretText& normalized, std::string_view storedHash);

// A fingerprint (hex keyed BLAKE2b, the key random per run) of a stored
// credential, stable within the run: it finds the logged-in user's rows
// again without keeping the code.
std::string credentialFingerprint(std::string_view stored);

}  // namespace orv::shell
