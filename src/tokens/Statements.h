// SPDX-License-Identifier: MIT
// What the interpreter reads in a line's tokens, in a form in which two
// lines compare equal exactly when they read the same: the statements'
// lexemes - keywords, names, numbers, signs, strings, remarks, DATA - with
// the blanks left out that separate nothing (a blank stays as one between
// two names or numbers: A B is not AB, A. B is not A.B; and between a name
// and a type mark: A $ is not A$), empty statements left out, and remarks
// too when they may be deleted. A remark that stays counts where it stands,
// not what it says: it is no code. Statements are parted
// by ":", so the statements of a line joined onto another follow a ":".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/Tokenizer.h"

namespace gronch {

// The line numbers a program names, told by the statement reader.
class ReferenceCollector {
 public:
  virtual ~ReferenceCollector() = default;
  // A line the program jumps to or reads from: it must start a line.
  virtual void target(std::uint16_t line) = 0;
  // A line the program tells apart by its number (ERL = 30, the last line
  // of a DELETE range): nothing may be joined behind it.
  virtual void endsLine(std::uint16_t line) = 0;
};

struct LineFacts {
  // An IF, ELSE or RETURN among the statements: a statement joined behind
  // the line might not run.
  bool blocksJoining = false;
  // The line's last statement reads on to its end: a remark, or DATA whose
  // last item opens a quote.
  bool readsToEnd = false;
};

// Reads the tokens of one line (as tokenizeLine stores them) into
// `statements`. Remarks are left out when dropRemarks is set. references,
// when given, hears of every line number the statements name: after GOTO,
// GOSUB, THEN, ELSE, RESTORE, RESUME, RUN and RETURN, both ends of a DELETE
// range, a number compared with ERL, and the line CHAIN starts at.
LineFacts readStatements(std::string_view tokens, bool dropRemarks, std::string& statements,
                         ReferenceCollector* references = nullptr);

// The same for the text of a line in ASCII, read straight from its text:
// exactly what readStatements gives for its tokens. The line's number and
// whether it loads go to number and load.
LineFacts readStatementsOfText(std::string_view line, bool dropRemarks, std::string& statements,
                               ReferenceCollector* references, std::uint16_t& number,
                               LineLoad& load);

// The same, the statements written into buffer, of at least
// statementsBufferSize bytes; their length goes to length. Where the line
// is followed by a zero byte and lineRoom bytes more that may be read
// (roomAfter), it is read where it lies rather than from a copy.
inline constexpr std::size_t statementsBufferSize = 4096;
inline constexpr std::size_t lineRoom = 32;
enum class TextRoom : bool { none, roomAfter };
LineFacts readStatementsOfText(std::string_view line, bool dropRemarks, char* buffer,
                               std::size_t& length, ReferenceCollector* references,
                               std::uint16_t& number, LineLoad& load,
                               TextRoom room = TextRoom::none);

// For messages: the lexemes of statements (as readStatements writes them),
// and one lexeme as the program's text shows it (GOTO, 100, "A", :).
std::vector<std::string_view> lexemesOf(std::string_view statements);
std::string lexemeInWords(std::string_view lexeme);

}  // namespace gronch
