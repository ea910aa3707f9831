#pragma once
// Scripted message boxes for tests: records every box and answers from a queue. A box that
// arrives when the queue is empty fails the current test with its text (and answers OK or the
// escape answer, so the code under test can go on).
#include <QString>
#include <deque>
#include <vector>

#include "platform/msgbox.h"

namespace testsupport {

struct RecordedBox {
    QString text;
    int style = 0;
    QString title;
};

class ScriptedMessageBoxes : public plat::MessageBoxHandler {
public:
    ScriptedMessageBoxes();            // installs itself
    ~ScriptedMessageBoxes() override;  // restores the previous handler

    // Queues the answer for the next box (1 OK, 2 Cancel, 6 Yes, 7 No).
    void expect(int answer) { answers_.push_back(answer); }
    // Lets any number of boxes through, each answered with its default (OK / Yes).
    void allowAll(bool allow = true) { allowAll_ = allow; }

    const std::vector<RecordedBox>& boxes() const { return boxes_; }
    QStringList texts() const;
    void clear() { boxes_.clear(); answers_.clear(); }
    int pending() const { return int(answers_.size()); }

    int show(const QString& text, int style, const QString& title) override;

private:
    plat::MessageBoxHandler* previous_ = nullptr;
    std::deque<int> answers_;
    std::vector<RecordedBox> boxes_;
    bool allowAll_ = false;
};

}  // namespace testsupport
