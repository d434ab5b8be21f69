/*
 * Trims, counts and compares UTF-8 text with the help of ICU. A project name goes through
 * trimmedName first and then isValidProjectName, which counts user-perceived characters and relies
 * on the ends being trimmed already. Malformed bytes are kept when trimming and make two texts
 * unequal unless they are identical.
 */
#include "core/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

#include "core/NumberGuard.h"

namespace vormelo {

namespace {

// Tab, the line breaks, U+2028 and U+2029 are listed by hand because Unicode does not class them
// as space separators. A negative value is how ICU's stepping macros report malformed bytes, and
// it ends the trimming.
bool isTrimmed(UChar32 c) {
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) {
        return true;
    }
    return c >= 0 && u_charType(c) == U_SPACE_SEPARATOR;
}

}  // namespace

// ICU's UTF-8 stepping macros use C casts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
static bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        // The macro advances i itself, past malformed bytes as well, so the loop needs no step of
        // its own.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

std::string trimmedName(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());

    std::int32_t begin = 0;
    while (begin < length) {
        // Step on a copy, so that begin moves only once the character has proved to be white
        // space.
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isTrimmed(c))
            break;
        begin = next;
    }
    std::int32_t end = length;
    // Stopping at begin keeps the two scans from crossing: for a text of spaces only, begin is
    // already the length and the result is empty.
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (!isTrimmed(c))
            break;
        end = previous;
    }
    // For " a b\n" begin is 1 and end is 4, which gives "a b"; the inner space stays.
    return std::string(
        text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}
#pragma GCC diagnostic pop

std::size_t graphemeCount(std::string_view text) {
    if (text.empty())
        return 0;
    // ICU calls do nothing once status holds a failure, so one check can follow several calls.
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    // The root locale keeps the count independent of the user's language.
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::size_t count = 0;
    if (U_SUCCESS(status) && iterator) {
        iterator->setText(utext, status);
        if (U_SUCCESS(status)) {
            // From the start, each further boundary closes one cluster: "e" plus a combining
            // accent has one boundary after it and counts as 1.
            iterator->first();
            while (iterator->next() != icu::BreakIterator::DONE)
                ++count;
        }
    }
    utext_close(utext);
    if (U_FAILURE(status)) {
        // Without break data every code point counts as one character.
        count = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Skips continuation bytes (10xxxxxx). "é" is C3 A9: C3 is counted, A9 is not, which
            // gives 1.
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                ++count;
        }
    }
    return count;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    // Comes before the validity check so that identical malformed texts are still equal.
    if (a == b)
        return true;
    // Malformed bytes would all normalise to U+FFFD; such texts are equal only byte for byte.
    if (!isValidUtf8(a) || !isValidUtf8(b))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return false;
    auto normalized = [&](std::string_view text) {
        return nfc->normalize(icu::UnicodeString::fromUTF8(
                                  icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))),
                              status);
    };
    const auto left = normalized(a);
    const auto right = normalized(b);
    return U_SUCCESS(status) && left == right;
}

bool isValidProjectName(std::string_view trimmed) {
    const auto count = graphemeCount(trimmed);
    return count >= 1 && count <= static_cast<std::size_t>(limits::maxProjectNameLength);
}

}  // namespace vormelo
