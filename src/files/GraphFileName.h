#pragma once

#include <QString>

namespace rm9::files {

// The extension of a name: from its last "." on, provided no folder separator
// ("\", "/") or drive colon follows that "."; empty when there is none.
// "D:\lab.old\run5" has none; "run5.c01" has ".c01".
QString ExtensionOf(const QString& name);

// `name` with its extension replaced by `extension` (which includes its "."),
// or with `extension` appended when it has none.
QString WithExtension(const QString& name, const QString& extension);

// The files of channel k = 1..8 and the combined file, named after the graph
// file name: ".g01".. (binary), ".c01".. (text), ".all" (combined text).
QString BinaryGraphFileName(const QString& graphFileName, int channel);
QString TextGraphFileName(const QString& graphFileName, int channel);
QString CombinedTextFileName(const QString& graphFileName);

// The channel (1..8) whose binary graph file extension `extension` is, compared
// exactly (".g05" names channel 5, ".G05" none); 0 when it names none.
int ChannelOfBinaryExtension(const QString& extension);

}  // namespace rm9::files
