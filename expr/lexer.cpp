// The lexer of the expression language.
#include "expr/lexer.h"

#include "expr/error.h"
#include "expr/utf8.h"

namespace orv::expr {

namespace {

// Names are ASCII only; bytes of UTF-8 letters cannot start or continue a name.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

struct Symbol {
  const char* text;
  Tok kind;
};

// Longest first, so that "**=" wins over "**" and "*".
constexpr Symbol kSymbols[] = {
    {"**=", Tok::PowerAssign}, {":=", Tok::Assign},  {"+=", Tok::PlusAssign},
    {"-=", Tok::MinusAssign},  {"*=", Tok::StarAssign}, {"/=", Tok::SlashAssign},
    {"%=", Tok::PercentAssign}, {"^=", Tok::PowerAssign}, {"++", Tok::Inc},
    {"--", Tok::Dec},          {"->", Tok::Arrow},   {"**", Tok::Power},
    {"==", Tok::ExactEq},      {"!=", Tok::NotEq},   {"<>", Tok::NotEq},
    {"<=", Tok::LessEq},       {">=", Tok::GreaterEq}, {"=", Tok::Eq},
    {"<", Tok::Less},          {">", Tok::Greater},  {"#", Tok::NotEq},
    {"$", Tok::Dollar},        {"+", Tok::Plus},     {"-", Tok::Minus},
    {"*", Tok::Star},          {"/", Tok::Slash},    {"%", Tok::Percent},
    {"^", Tok::Power},         {"!", Tok::Not},      {"(", Tok::LParen},
    {")", Tok::RParen},        {"[", Tok::LBracket}, {"]", Tok::RBracket},
    {"{", Tok::LBrace},        {"}", Tok::RBrace},   {",", Tok::Comma},
    {"|", Tok::Bar},
};

}  // namespace

// Returns '\0' past the end, so lookahead never reads out of range; an embedded NUL also stops the
// loops that use peek().
char Lexer::peek(std::size_t ahead) const {
  return i_ + ahead < src_.size() ? src_[i_ + ahead] : '\0';
}

// Counts onward from the last counted offset, so rising offsets cost linear time in total, while a
// smaller offset restarts from 0. For "ñ+1", '+' at byte 2 is character 2, because 'ñ' takes two
// bytes.
int Lexer::charPos(std::size_t byteOffset) {
  if (byteOffset < countedByte_) {
    countedByte_ = 0;
    countedChars_ = 0;
  }
  while (countedByte_ < byteOffset && countedByte_ < src_.size()) {
    countedByte_ = utf8::nextChar(src_, countedByte_);
    ++countedChars_;
  }
  return countedChars_ + 1;
}

void Lexer::skipBlanks() {
  while (i_ < src_.size() && (src_[i_] == ' ' || src_[i_] == '\t' || src_[i_] == '\r' || src_[i_] == '\n'))
    ++i_;
}

// prev_ is what bracketIsSubscript() reads when it decides what the next '[' means.
Token Lexer::make(Tok kind, std::size_t start) {
  Token t;
  t.kind = kind;
  t.pos = charPos(start);
  prev_ = kind;
  return t;
}

Token Lexer::next() {
  skipBlanks();
  std::size_t start = i_;
  if (i_ >= src_.size()) return make(Tok::End, start);
  char c = src_[i_];
  // ".5" is a number; any other '.' must begin a dot word.
  if (isDigitChar(c) || (c == '.' && isDigitChar(peek(1)))) return lexNumber(start);
  if (c == '.') return lexDotWord(start);
  if (c == '"' || c == '\'') return lexString(start, c);
  if (c == '[' && !bracketIsSubscript()) return lexString(start, ']');
  if (isNameStart(c) || c == '&') return lexNameOrMacro(start);
  return lexSymbol(start);
}

// number → digits [ "." digits ] | "." digits
Token Lexer::lexNumber(std::size_t start) {
  while (isDigitChar(peek())) ++i_;
  if (peek() == '.' && isDigitChar(peek(1))) {
    ++i_;
    while (isDigitChar(peek())) ++i_;
  } else if (peek() == '.' && !isNameStart(peek(1))) {
    ++i_;  // "12." is 12
  }
  Token t = make(Tok::Number, start);
  t.text = std::string(src_.substr(start, i_ - start));
  return t;
}

// There are no escapes: the contents run to the first closing character, newlines included.
Token Lexer::lexString(std::size_t start, char close) {
  ++i_;
  std::size_t end = src_.find(close, i_);
  if (end == std::string_view::npos) raise("Cadena sin terminar", charPos(start));
  Token t = make(Tok::String, start);
  t.text = std::string(src_.substr(i_, end - i_));
  checkTextSize(t.text.size());
  i_ = end + 1;
  return t;
}

// dotWord → ".AND." | ".OR." | ".NOT." | ".T." | ".F." | ".Y." | ".N."
Token Lexer::lexDotWord(std::size_t start) {
  std::size_t j = i_ + 1;
  std::string word;
  while (j < src_.size() && isNameStart(src_[j]) && word.size() < 4) word += upperAscii(src_[j++]);
  if (j < src_.size() && src_[j] == '.') {
    static const struct { const char* w; Tok k; } words[] = {
        {"AND", Tok::And}, {"OR", Tok::Or}, {"NOT", Tok::Not}, {"T", Tok::True},
        {"F", Tok::False}, {"Y", Tok::True}, {"N", Tok::False}};
    for (const auto& w : words) {
      if (word == w.w) {
        i_ = j + 1;
        return make(w.k, start);
      }
    }
  }
  raise("Error de sintaxis: '.' inesperado", charPos(start));
}

// An identifier, or a macro when "&" appears in it: prefix&name.suffix, &name, &(
Token Lexer::lexNameOrMacro(std::size_t start) {
  if (src_[i_] == '&' && peek(1) == '(') {
    i_ += 2;
    return make(Tok::MacroParen, start);
  }
  std::vector<MacroPart> parts;
  bool macro = false;
  // Consecutive literal pieces merge. For "A&B.C" the parts are literal A, variable B and literal
  // C.
  while (i_ < src_.size()) {
    if (isNameChar(src_[i_])) {
      std::string lit;
      while (isNameChar(peek())) lit += upperAscii(src_[i_++]);
      if (!parts.empty() && !parts.back().isVariable) {
        parts.back().text += lit;
      } else {
        parts.push_back({false, lit});
      }
    } else if (src_[i_] == '&' && isNameStart(peek(1))) {
      macro = true;
      lexMacroRef(parts);
    } else {
      break;
    }
  }
  // Reached when the token starts with '&' that is followed by neither '(' nor a name.
  if (parts.empty()) raise("Error de sintaxis: se esperaba un nombre después de '&'", charPos(start));
  Token t = make(macro ? Tok::Macro : Tok::Name, start);
  if (macro) {
    t.parts = std::move(parts);
  } else {
    t.text = std::move(parts.front().text);
  }
  return t;
}

// macroRef → "&" name [ "." ]
void Lexer::lexMacroRef(std::vector<MacroPart>& parts) {
  ++i_;
  std::string name;
  while (isNameChar(peek())) name += upperAscii(src_[i_++]);
  // The dot ends the macro name and is dropped, so "&X.Y" expands X and then appends Y.
  if (peek() == '.') ++i_;
  parts.push_back({true, name});
}

Token Lexer::lexSymbol(std::size_t start) {
  std::string_view rest = src_.substr(i_);
  // The first match in table order wins, which is why longer symbols come first.
  for (const auto& s : kSymbols) {
    std::string_view text(s.text);
    if (rest.substr(0, text.size()) == text) {
      i_ += text.size();
      return make(s.kind, start);
    }
  }
  // The message shows the whole UTF-8 character, not a single byte.
  std::size_t end = utf8::nextChar(src_, i_);
  raise("Carácter no válido: " + std::string(src_.substr(i_, end - i_)), charPos(start));
}

// "[" opens a subscript after something that can be subscripted, else a string.
bool Lexer::bracketIsSubscript() const {
  // For example, "a[1]" is a subscript, while "x = [abc]" lexes [abc] as a string.
  return prev_ == Tok::Name || prev_ == Tok::RParen || prev_ == Tok::RBracket || prev_ == Tok::Macro ||
         prev_ == Tok::RBrace;
}

}  // namespace orv::expr
