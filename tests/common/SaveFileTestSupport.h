#pragma once

// The fixture and helpers the SaveFile tests of every system share.

#include "common/SaveFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rm9 {

// The names in a folder, hidden ones included, but for "." and "..".
inline QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A source of `count` pieces "<i>:" followed by `size` bytes of the letter
// 'a' + i, the fourth one empty; counts its calls.
struct PieceSource {
    int count;
    int size;
    int calls = 0;
    QByteArray Expected() const
    {
        QByteArray all;
        for (int i = 0; i < count; ++i)
            all += Piece(i);
        return all;
    }
    static QByteArray Piece(int i, int size)
    {
        return i == 3 ? QByteArray() : QByteArray::number(i) + ':' + QByteArray(size, char('a' + i % 26));
    }
    QByteArray Piece(int i) const { return Piece(i, size); }
    ByteSource Source()
    {
        return [this](QByteArray& piece) {
            piece.resize(0);
            piece += Piece(calls, size);
            ++calls;
            return calls < count;
        };
    }
};

class SaveOver : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

}  // namespace rm9
