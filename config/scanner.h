// The word scanner of the configuration language (internal to config/).
//
// A configuration is a run of words separated by white space; a statement
// starts with a keyword and ends with the line its last operand stands on.
// The scanner walks one loaded configuration text, counts the line breaks
// it passes (for the line numbers in messages) and remembers the first
// problem it met, so a statement can read its operands one after another
// and the statement loop reports the problem once the statement returns.
#pragma once

#include <cstddef>
#include <string>

#include "services/game.h"  // kMaxWordLength

enum ScanStatus : int {
    kScanOk = 0,
    kScanEnd,         // the text ran out before an operand: the statement is cut off
    kScanBadOperand,  // an operand is no integer / number, or a rest of line is too long
    kScanLongWord,    // a name, path or keyword is longer than kMaxWordLength
};

enum : int {
    kMaxRestOfLine = 9999,          // what a statement may leave on its line
    kMaxInteractionText = 999,      // the operand text of an Interaction
};

struct ConfigScanner {
    const char* text;     // the whole configuration (not owned)
    size_t length;        // bytes of text
    size_t pos;           // next byte to read
    int lineBreaks;       // line breaks passed so far
    bool lineFinished;    // the last read consumed the rest of its line
    ScanStatus status;    // first problem met; kScanOk while none
};

// StartScanner: a scanner at the start of text[0..length).
ConfigScanner StartScanner(const char* text, size_t length);

// IsConfigSpace: the white space that separates words (space, tab, line
// feed, vertical tab, form feed, carriage return).
bool IsConfigSpace(char c);

// ScanWord: skips white space (line breaks included) and reads the next
// word, of any length. False, with status kScanEnd, when only white space
// remains; false at once when an earlier read failed.
bool ScanWord(ConfigScanner& s, std::string* word);
// ScanName: ScanWord for a name, path or keyword; a word longer than
// kMaxWordLength fails with kScanLongWord (the name tables hold 255 bytes),
// one holding a NUL byte with kScanBadOperand.
bool ScanName(ConfigScanner& s, std::string* word);
// ScanInteger: the next word as an integer (optional sign, decimal digits,
// inside the int range); anything else fails with kScanBadOperand.
bool ScanInteger(ConfigScanner& s, int* value);
// ScanRestOfLine: everything after the last word read up to the next line
// break (which is consumed but not returned). A rest longer than `limit`
// bytes fails with kScanBadOperand.
bool ScanRestOfLine(ConfigScanner& s, std::string* rest, size_t limit);
// WordOnThisLine: whether another word follows on the current line (before
// its line break), without reading it.
bool WordOnThisLine(const ConfigScanner& s);
// FinishLine: skips what remains of the current line unless the last read
// already consumed it. Fails like ScanRestOfLine for a rest over
// kMaxRestOfLine bytes.
void FinishLine(ConfigScanner& s);

// ParseInteger: a whole word as a decimal integer in the int range.
bool ParseInteger(const std::string& word, int* value);
// ParseNumber: a whole word as a number in the int range: optional sign,
// then decimal, hexadecimal after "0x" / "0X", or octal after a leading "0".
bool ParseNumber(const std::string& word, int* value);
// SplitWords: the words of a text.
void SplitWords(const std::string& text, std::string* words, int capacity, int* count);
