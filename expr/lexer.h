// The lexer: expression text -> tokens. Knows the xBase literal forms
// ("…", '…', […] strings, numbers, .T./.F./.Y./.N.), the dot operators
// (.AND. .OR. .NOT.), the macro forms (&name, &name.suffix, prefix&name,
// &(…)) and every operator symbol. Positions are 1-based characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "expr/value.h"

namespace orv::expr {

enum class Tok : std::uint8_t {
  End, Number, String, True, False, Name, Macro, MacroParen,
  And, Or, Not,                      // .AND. .OR. .NOT. and !
  Plus, Minus, Star, Slash, Percent, Power, Dollar,
  Eq, ExactEq, NotEq, Less, LessEq, Greater, GreaterEq,
  Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign, PercentAssign, PowerAssign,
  Inc, Dec, Arrow,
  LParen, RParen, LBracket, RBracket, LBrace, RBrace, Comma, Bar,
};

// One piece of a macro token: literal text or the name of a variable to expand.
struct MacroPart {
  bool isVariable;
  std::string text;
};

struct Token {
  Tok kind = Tok::End;
  int pos = 0;              // 1-based character position
  std::string text;         // names (upper case), string contents, number text
  std::vector<MacroPart> parts;  // Macro only
};

class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}
  Token next();  // raises expr::Error on a malformed token

 private:
  char peek(std::size_t ahead = 0) const;
  int charPos(std::size_t byteOffset);
  void skipBlanks();
  Token make(Tok kind, std::size_t start);
  Token lexNumber(std::size_t start);
  Token lexString(std::size_t start, char close);
  Token lexDotWord(std::size_t start);
  Token lexNameOrMacro(std::size_t start);
  void lexMacroRef(std::vector<MacroPart>& parts);
  Token lexSymbol(std::size_t start);
  bool bracketIsSubscript() const;

  std::string_view src_;
  std::size_t i_ = 0;
  std::size_t countedByte_ = 0;  // charPos() counts characters incrementally
  int countedChars_ = 0;
  Tok prev_ = Tok::End;
};

}  // namespace orv::expr
