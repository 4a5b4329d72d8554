// Windows-1251 text files with CR LF line ends, written whole (TextFileWriter.h).
#include "common/TextFileWriter.h"

#include "common/Cp1251.h"
#include "common/SaveFile.h"

namespace rm9 {

void TextFileWriter::Write(const QString& text)
{
    bytes_.append(ToCp1251(text));
}

void TextFileWriter::WriteLine(const QString& text)
{
    Write(text);
    bytes_.append("\r\n", 2);
}

void TextFileWriter::Commit()
{
    WriteWholeFileOrThrow(path_, bytes_);
}

}  // namespace rm9
