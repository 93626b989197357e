// SPDX-License-Identifier: MIT
// Finds the bytes that may end a line - CR, LF and the Ctrl-Z mark - a
// block of 64 bytes at a time, as one bit per byte. LineReader scans a few
// kilobytes of its chunk at once this way and then takes its lines from
// the bits, so that each byte of the input is looked at once, in wide
// vectors, and a line costs a few bit operations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gronch {

inline constexpr char endOfFileMark = 26;  // Ctrl-Z
inline constexpr std::size_t lineEndBlock = 64;  // bytes per word of bits

// Fills ends[k] with the line-end bits of bytes[64k, 64k + 64): bit i is set
// when byte 64k + i is CR, LF or Ctrl-Z. size need not be a multiple of 64;
// bits past the end stay clear. ends holds (size + 63) / 64 words.
void findLineEnds(const char* bytes, std::size_t size, std::uint64_t* ends);

// The same, without vector instructions, and with the vector instructions
// this processor may lack: for testing them against each other.
void findLineEndsPlainly(const char* bytes, std::size_t size, std::uint64_t* ends);
#if defined(__x86_64__)
void findLineEndsSse2(const char* bytes, std::size_t size, std::uint64_t* ends);
void findLineEndsAvx2(const char* bytes, std::size_t size, std::uint64_t* ends);
bool hasAvx2();
#endif

}  // namespace gronch
