// SPDX-License-Identifier: MIT
// What the terminal tests share: the dialog's texts, typing its answers,
// the colours of a cell, and a FIFO that holds a pass open.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "PtyTerminal.h"
#include "RunGronch.h"
#include "posix/Posix.h"

namespace gronch::testing {

inline constexpr const char* inputPrompt = "Enter the name of the program to be GRONCHED [.BAS]:";
inline constexpr const char* outputPrompt = "Enter the name for saving the GRONCHED program [.BAS]:";
inline constexpr const char* questions[] = {
    "Would you like extra spaces deleted? (Y/N)",
    "Would you like REM statements deleted? (Y/N)",
    "Would you like to combine lines? (Y/N)",
    "Would you like to protect any lines? (Y/N)",
};
inline constexpr const char* protectPrompt = "Enter line number to protect (0 to Exit)";
inline constexpr const char* completion = "Program Complete. Do you wish to GRONCH another program (Y/N)";

// How a PC colour looks in the terminal: a colour index (-1 the default,
// -2 an RGB colour) with its RGB value, and bold.
struct Look {
  int index;
  int rgb;
  bool bold;
};

// The PC colours of the program, on a terminal of each kind.
struct Palette {
  Look white, lightRed, yellow, brightWhite;
  int blackIndex;  // the background
  int blackRgb;
};

inline const Palette cube256{{248, -1, false}, {203, -1, false}, {227, -1, false}, {231, -1, false}, 16, -1};
inline const Palette direct{{-2, 0xAAAAAA, false}, {-2, 0xFF5555, false}, {-2, 0xFFFF55, false},
                     {-2, 0xFFFFFF, false}, -2, 0x000000};
inline const Palette ansi8{{7, -1, false}, {1, -1, true}, {3, -1, true}, {7, -1, true}, 0, -1};
inline const Palette noColour{{-1, -1, false}, {-1, -1, true}, {-1, -1, true}, {-1, -1, true}, -1, -1};

// xterm-256color, the terminal of most tests.
inline constexpr int white = 248;
inline constexpr int lightRed = 203;
inline constexpr int brightWhite = 231;

// Waits for a text, failing with the screen when it does not come.
#define WAIT_FOR_TEXT(terminal, text) \
  ASSERT_TRUE((terminal).waitForText(text)) << "waiting for \"" << (text) << "\"\n" << (terminal).dump()

// Types each of the four Y/N answers once its question shows.
#define ANSWER_QUESTIONS(terminal, answers)                 \
  do {                                                      \
    for (int q = 0; q < 4; ++q) {                           \
      WAIT_FOR_TEXT(terminal, questions[q]);                \
      (terminal).type(std::string(1, (answers)[q]) + "\r"); \
    }                                                       \
  } while (0)

// Types each answer once its prompt shows. answers: the four Y/N answers.
#define ANSWER_DIALOG(terminal, inputKeys, outputKeys, answers) \
  do {                                                          \
    WAIT_FOR_TEXT(terminal, inputPrompt);                       \
    (terminal).type(inputKeys);                                 \
    WAIT_FOR_TEXT(terminal, outputPrompt);                      \
    (terminal).type(outputKeys);                                \
    ANSWER_QUESTIONS(terminal, answers);                        \
  } while (0)

// Answers the dialog for prog.bas, a FIFO, and feeds it one line: pass 1
// then waits on the FIFO with that line counted on the screen.
#define HOLD_IN_PASS_ONE(terminal, fifo, answers)                  \
  do {                                                             \
    ANSWER_DIALOG(terminal, "prog\r", "out\r", answers);           \
    ASSERT_TRUE((fifo).open(terminal)) << (terminal).dump();       \
    (fifo).write("10 PRINT 1\r\n");                                \
    ASSERT_TRUE((terminal).waitFor([&] {                           \
      return (terminal).rowText(4) == "Number of lines input: 1"; \
    })) << (terminal).dump();                                      \
  } while (0)

inline std::string expectLook(const PtyTerminal& t, int row, int column, int foreground, bool bold, bool blink) {
  const CellLook c = t.cell(row, column);
  if (c.foreground == foreground && c.bold == bold && c.blink == blink) return "";
  return "cell " + std::to_string(row) + "," + std::to_string(column) + ": colour " +
         std::to_string(c.foreground) + (c.bold ? " bold" : "") + (c.blink ? " blink" : "") + ", expected " +
         std::to_string(foreground) + (bold ? " bold" : "") + (blink ? " blink" : "") + "\n" + t.dump();
}

#define EXPECT_LOOK(t, row, column, fg, bold, blink) EXPECT_EQ(expectLook(t, row, column, fg, bold, blink), "")

inline std::string expectColour(const PtyTerminal& t, int row, int column, const Look& look, const Palette& p) {
  const CellLook c = t.cell(row, column);
  if (c.foreground == look.index && c.foregroundRgb == look.rgb && c.bold == look.bold && !c.blink &&
      c.background == p.blackIndex && c.backgroundRgb == p.blackRgb)
    return "";
  return "cell " + std::to_string(row) + "," + std::to_string(column) + ": colour " + std::to_string(c.foreground) +
         " rgb " + std::to_string(c.foregroundRgb) + (c.bold ? " bold" : "") + (c.blink ? " blink" : "") +
         " on " + std::to_string(c.background) + " rgb " + std::to_string(c.backgroundRgb) + ", expected " +
         std::to_string(look.index) + " rgb " + std::to_string(look.rgb) + (look.bold ? " bold" : "") + " on " +
         std::to_string(p.blackIndex) + "\n" + t.dump();
}

#define EXPECT_COLOUR(t, row, column, look, palette) EXPECT_EQ(expectColour(t, row, column, look, palette), "")

// A FIFO as the input program: pass 1 blocks on it until the test writes,
// which holds pass 1 open on the screen. Pass 2 reads what pass 1 kept.
class FifoInput {
 public:
  explicit FifoInput(std::filesystem::path path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  }
  ~FifoInput() { close(); }
  // Waits until gronch opens the FIFO for reading, reading its screen.
  bool open(PtyTerminal& t) {
    return t.waitFor([&] {
      if (fd_ >= 0) return true;
      fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0) return false;
      fcntl(fd_, F_SETFL, 0);
      return true;
    });
  }
  void write(const std::string& bytes) {
    if (writeAll(fd_, bytes) != 0) throw std::runtime_error("cannot write the FIFO");
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// gronch with a file-size limit of 0, as `ulimit -f 0` sets it: the run goes
// through both passes and fails only when the finished output is written,
// so the error trap presents the screen as pass 2 left it.
class GronchWithoutFileSpace {
 public:
  GronchWithoutFileSpace() {
    writeFile(path(), "#!/bin/sh\nulimit -f 0\nexec '" GRONCH_BINARY "' \"$@\"\n");
    std::filesystem::permissions(path(), std::filesystem::perms::owner_all);
  }
  std::string path() const { return (dir_ / "gronch").string(); }

 private:
  TempDir dir_;
};

inline const std::string sampleProgram =
    "10 REM count to three\r\n"
    "20 FOR I = 1 TO 3\r\n"
    "30 PRINT I : REM show it\r\n"
    "40 NEXT I\r\n"
    "50 IF I < 9 THEN 20\r\n"
    "60 END\r\n";

}  // namespace gronch::testing
