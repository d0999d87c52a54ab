/*
 * Escapes text for one-line terminal output. TerminalText walks the UTF-16 units one by one. It
 * writes backslash, newline, return and tab as named escapes, writes any other unit that
 * IsAControl flags as a hex escape, and copies everything else unchanged.
 */
#include "tools/tamsorctl/terminal_text.h"

namespace tamsorctl {

namespace {

bool IsAControl(char16_t c) {
    // C0 below 0x20, DEL and C1 from 0x7F to 0x9F, then the line and paragraph separators,
    // embeddings, overrides, isolates and direction marks.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
           // Marks that reorder or hide what follows them, and line breaks.
           c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString TerminalText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        // The backslash is checked first, so a literal backslash followed by n in the input prints
        // as \\n and cannot pass for an escaped newline.
        if (c == u'\\') {
            shown += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (c == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (c == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (IsAControl(c)) {
            shown +=
                c < 0x80
                    ? QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0'))
                    : QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
        } else {
            shown += character;
        }
    }
    return shown;
}

}  // namespace tamsorctl
