#pragma once

#include "common/Prompts.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace rm9::testing_support {

// Records every box and answers file dialogs from a script (an empty answer
// is a cancel). `onBox` runs inside the box, as a nested event loop would let
// timers run while the real box is open.
class FakePrompts final : public Prompts {
public:
    void Error(const QString& text) override { Record(QStringLiteral("Error: ") + text); }
    void Information(const QString& text) override { Record(QStringLiteral("Information: ") + text); }
    void ApplicationError(const QString& text) override { Record(QStringLiteral("RM-9: ") + text); }
    QString SaveFileName(const FileDialogRequest& request) override { return Answer(request); }
    QString OpenFileName(const FileDialogRequest& request) override { return Answer(request); }
    // Recorded as "Question: text"; answered from `questionAnswers`, "Нет"
    // when the script has run out.
    bool Question(const QString& text) override
    {
        Record(QStringLiteral("Question: ") + text);
        if (questionAnswers.empty())
            return false;
        const bool answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }

    QStringList boxes;                       // "Error: text", "Information: text", "RM-9: text", "Question: text"
    std::deque<QString> fileAnswers;         // next answers of file dialogs
    std::deque<bool> questionAnswers;        // next answers of question boxes (true: "Да")
    std::vector<FileDialogRequest> requests; // what the dialogs were asked to show
    std::function<void()> onBox;

private:
    void Record(const QString& line)
    {
        boxes << line;
        if (onBox)
            onBox();
    }
    QString Answer(const FileDialogRequest& request)
    {
        requests.push_back(request);
        if (fileAnswers.empty())
            return QString();
        QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};

}  // namespace rm9::testing_support
