// The word scanner of the configuration language.
#include "config/scanner.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

// A null text gets length 0, so the first ScanWord ends with kScanEnd instead of reading through
// the pointer.
ConfigScanner StartScanner(const char* text, size_t length) {
    ConfigScanner s{};
    s.text = text;
    s.length = text ? length : 0;
    s.status = kScanOk;
    return s;
}

bool IsConfigSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool ScanWord(ConfigScanner& s, std::string* word) {
    word->clear();
    if (s.status != kScanOk) return false;
    while (s.pos < s.length && IsConfigSpace(s.text[s.pos])) {
        if (s.text[s.pos] == '\n') ++s.lineBreaks;
        ++s.pos;
    }
    if (s.pos >= s.length) {
        s.status = kScanEnd;
        return false;
    }
    // The scan stops on the white space after the word, so a line break there is not counted yet
    // and lineBreaks still matches the word's own line.
    size_t start = s.pos;
    while (s.pos < s.length && !IsConfigSpace(s.text[s.pos])) ++s.pos;
    word->assign(s.text + start, s.pos - start);
    // Reopens the line after an earlier ScanRestOfLine, so FinishLine skips what follows this
    // word.
    s.lineFinished = false;
    return true;
}

bool ScanName(ConfigScanner& s, std::string* word) {
    if (!ScanWord(s, word)) return false;
    if (word->size() > static_cast<size_t>(kMaxWordLength)) {
        s.status = kScanLongWord;
        return false;
    }
    // The name fields end at a NUL byte: "\0Rain" would be stored as an
    // empty name, which ends the event, element and group lists.
    if (word->find('\0') != std::string::npos) {
        s.status = kScanBadOperand;
        return false;
    }
    return true;
}

bool ScanInteger(ConfigScanner& s, int* value) {
    std::string word;
    if (!ScanWord(s, &word)) return false;
    // A refused word leaves *value as it was; ReadElement relies on this when it passes element
    // fields directly.
    if (ParseInteger(word, value)) return true;
    s.status = kScanBadOperand;
    return false;
}

// The rest starts right after the last word: for "Message Hello" it is " Hello", blank included. A
// carriage return before the line feed stays in it too.
bool ScanRestOfLine(ConfigScanner& s, std::string* rest, size_t limit) {
    rest->clear();
    if (s.status != kScanOk) return false;
    size_t start = s.pos;
    while (s.pos < s.length && s.text[s.pos] != '\n') ++s.pos;
    size_t end = s.pos;
    if (s.pos < s.length) {
        ++s.pos;
        ++s.lineBreaks;
    }
    s.lineFinished = true;
    if (end - start > limit) {
        s.status = kScanBadOperand;
        return false;
    }
    rest->assign(s.text + start, end - start);
    return true;
}

bool WordOnThisLine(const ConfigScanner& s) {
    // Here pos already stands on the next line, whose words must not count as this line's.
    if (s.lineFinished) return false;
    for (size_t at = s.pos; at < s.length && s.text[at] != '\n'; ++at)
        if (!IsConfigSpace(s.text[at])) return true;
    return false;
}

void FinishLine(ConfigScanner& s) {
    // Without the lineFinished test, a statement that took its whole line, such as Message, would
    // lose the following line as well.
    if (s.lineFinished || s.status != kScanOk) return;
    std::string rest;
    ScanRestOfLine(s, &rest, kMaxRestOfLine);
}

namespace {

// Both operand kinds go through strtoll, which accepts a sign and, with
// base 0, the "0x" and leading-"0" prefixes; the whole word must be used.
bool ParseWith(const std::string& word, int base, int* value) {
    if (word.empty()) return false;
    char first = word[0];
    bool digitOrSign = (first >= '0' && first <= '9') || first == '+' || first == '-';
    if (!digitOrSign) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(word.c_str(), &end, base);
    // strtoll stops at the first character it cannot use, so "12abc" leaves end short of the
    // word's end. In base 10 "010" is 10, in base 0 it is 8, and "08" fails there because 8 is no
    // octal digit.
    if (errno != 0 || end != word.c_str() + word.size()) return false;
    // errno reports only values outside long long; 3000000000 gets this far and is refused here.
    if (v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

bool ParseInteger(const std::string& word, int* value) { return ParseWith(word, 10, value); }

bool ParseNumber(const std::string& word, int* value) { return ParseWith(word, 0, value); }

void SplitWords(const std::string& text, std::string* words, int capacity, int* count) {
    *count = 0;
    size_t i = 0;
    // Words beyond capacity are dropped silently: with capacity 4, "1 2 3 4 x" gives four words,
    // so ActionNumbers accepts trailing text.
    while (i < text.size() && *count < capacity) {
        while (i < text.size() && IsConfigSpace(text[i])) ++i;
        // Trailing white space must not add an empty word.
        if (i >= text.size()) break;
        size_t start = i;
        while (i < text.size() && !IsConfigSpace(text[i])) ++i;
        words[(*count)++] = text.substr(start, i - start);
    }
}
