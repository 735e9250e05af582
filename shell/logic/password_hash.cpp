// Argon2id hashes of user codes through libsodium.
#include "shell/logic/password_hash.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "expr/utf8.h"

namespace orv::shell {
namespace {

// sodium_init runs once, on the first call, through the static initialiser; a failure is kept, so
// every later call throws again.
void ensureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("No se pudo iniciar la biblioteca criptográfica");
}

}  // namespace

// Zeroes only the characters in use (size), then empties the string.
void wipe(std::string& s) {
  if (!s.empty()) sodium_memzero(s.data(), s.size());
  s.clear();
}

// The source is wiped and emptied, so after the move the secret sits only in this object.
SecretText::SecretText(SecretText&& o) noexcept : text_(std::move(o.text_)) { o.clear(); }

// The self-check keeps clear() from wiping the text about to be swapped in; after the swap the
// source holds this object's emptied buffer, which o.clear() wipes.
SecretText& SecretText::operator=(SecretText&& o) noexcept {
  if (this != &o) {
    clear();
    text_.swap(o.text_);
    o.clear();
  }
  return *this;
}

void SecretText::clear() {
  // Wipe the whole buffer, not only the characters in use.
  if (text_.capacity() > 0) {
    // Growing to capacity lets memzero reach bytes left there by longer earlier contents.
    text_.resize(text_.capacity());
    sodium_memzero(text_.data(), text_.size());
  }
  text_.clear();
}

// Only spaces and tabs are trimmed, at both ends; inner blanks stay, so "  ab c\t" becomes "AB C".
SecretText normalizeCode(std::string_view typed) {
  std::size_t b = 0, e = typed.size();
  while (b < e && (typed[b] == ' ' || typed[b] == '\t')) ++b;
  while (e > b && (typed[e - 1] == ' ' || typed[e - 1] == '\t')) --e;
  return SecretText(expr::utf8::toUpper(typed.substr(b, e - b)));
}

std::string hashCode(const SecretText& normalized, HashCost cost) {
  ensureSodium();
  // Sized for libsodium's NUL-terminated encoded hash string.
  char out[crypto_pwhash_STRBYTES];
  const bool cheap = cost == HashCost::Minimum;
  const unsigned long long ops = cheap ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const std::size_t mem = cheap ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  // A non-zero return is reported as the memory error the header documents.
  if (crypto_pwhash_str_alg(out, normalized.view().data(), normalized.view().size(), ops, mem,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("Memoria insuficiente para proteger la clave");
  return std::string(out);
}

// A prefix check only; a value shorter than ten characters is never a hash.
bool isCodeHash(std::string_view stored) { return stored.substr(0, 10) == "$argon2id$"; }

bool verifyCode(const SecretText& normalized, std::string_view storedHash) {
  ensureSodium();
  if (!isCodeHash(storedHash)) return false;
  // A string_view need not end in NUL, while crypto_pwhash_str_verify reads a C string.
  std::string z(storedHash);  // NUL-terminated copy
  return crypto_pwhash_str_verify(z.c_str(), normalized.view().data(), normalized.view().size()) == 0;
}

std::string credentialFingerprint(std::string_view stored) {
  ensureSodium();
  // Keyed with a random key of this run: the fingerprint identifies a row
  // within the run and tells nothing about the code outside it.
  static const auto key = [] {
    std::array<unsigned char, crypto_generichash_KEYBYTES> k{};
    randombytes_buf(k.data(), k.size());
    return k;
  }();
  unsigned char digest[16];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(stored.data()), stored.size(),
                     key.data(), key.size());
  // 16 digest bytes become 32 hex characters plus the terminating NUL.
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex);
}

}  // namespace orv::shell
