#pragma once
// The main window started on an AppFixture's program folder with the
// program's own commands, as main() starts it.

#include "app_fixture.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace zh::test {

class Program {
public:
    // Scripts the login with the password (none: the first start) and runs the start-up.
    explicit Program(AppFixture& f, const QByteArray& password = kAuthorPassword);

    TFmain& operator*() { return *window_; }
    TFmain* operator->() { return window_.get(); }
    bool started() const { return started_; }

    // Selects the node with the caption and runs the window's click on it.
    void click(const QString& caption);
    QStringList headings() const;
    QString memoText() const;

private:
    std::unique_ptr<TFmain> window_;
    bool started_ = false;
};

}  // namespace zh::test
