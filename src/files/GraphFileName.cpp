/*
 * Builds graph file names and finds the channel an extension stands for: ExtensionOf locates the
 * extension, WithExtension swaps it, and the three name functions differ only in the suffix they
 * pass.
 */
#include "files/GraphFileName.h"

#include "channels/ChannelPanel.h"

namespace rm9::files {

QString ExtensionOf(const QString& name)
{
    // Scanning from the end lets the last dot win; an empty name starts at -1 and skips the loop.
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name[i];
        if (c == QLatin1Char('.'))
            return name.mid(i);
        // "/" counts as well: the program also runs where it separates folders.
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            break;
    }
    return QString();
}

QString WithExtension(const QString& name, const QString& extension)
{
    // "run5.c01" keeps 8 - 4 = 4 characters; without an extension nothing is cut.
    return name.left(name.size() - ExtensionOf(name).size()) + extension;
}

QString BinaryGraphFileName(const QString& graphFileName, int channel)
{
    return WithExtension(graphFileName, QStringLiteral(".g") + channels::ChannelDigits(channel));
}

QString TextGraphFileName(const QString& graphFileName, int channel)
{
    return WithExtension(graphFileName, QStringLiteral(".c") + channels::ChannelDigits(channel));
}

QString CombinedTextFileName(const QString& graphFileName)
{
    return WithExtension(graphFileName, QStringLiteral(".all"));
}

int ChannelOfBinaryExtension(const QString& extension)
{
    // Builds the same suffix as BinaryGraphFileName, so the two must change together.
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        if (extension == QStringLiteral(".g") + channels::ChannelDigits(k))
            return k;
    }
    return 0;
}

}  // namespace rm9::files
