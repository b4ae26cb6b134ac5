// dlg_support.h: driving the program's modal forms from tests, and the
// folder a test program works in.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <functional>

#include "choosers.h"
#include "crt.h"
#include "gooey.h"
#include "msgbox.h"
#include "params.h"

// Calls `open`, which runs a modal form and returns once it has closed; as soon
// as the form shows, `act` works on it. A form that `act` leaves open (a failed
// check returns early) is closed as by Cancel, so no test hangs. Returns true
// when `act` closed the form itself.
inline bool drive(const std::function<void()>& open, const std::function<void(QDialog*)>& act) {
    bool closed_by_act = true;
    bool acted = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (acted || !dlg || !dlg->isVisible()) return;
        acted = true;
        timer.stop();
        act(dlg);
        if (dlg->isVisible()) {
            closed_by_act = false;
            dlg->reject();
        }
    });
    timer.start();
    open();
    timer.stop();
    return acted && closed_by_act;
}

// Replaces a field's text by typing, key by key (an empty text: deletes it).
inline void type_into(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// Replaces a field's text as a paste does: past the key filter, but not past
// the field's length limit.
inline void paste_into(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->insert(text);
}

// Clicks a check box on its box.
inline void click_box(QCheckBox* box) {
    QStyleOptionButton opt;
    opt.initFrom(box);
    QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, r.center());
}

inline void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

template <class T>
T* ctl(QDialog* dlg, int id) {
    return dlg->findChild<T*>(QString::number(id));
}

// Dialog units worked out here from the font's letters, to check the forms
// against: a quarter of the average letter width, an eighth of the height.
struct TestUnits {
    int x;
    int y;
    QRect rect(int l, int t, int w, int h) const {
        auto px = [](int v, int base, int div) { return int(std::lround(double(v) * base / div)); };
        return QRect(px(l, x, 4), px(t, y, 8), px(w, x, 4), px(h, y, 8));
    }
};
inline TestUnits units_of(const QFont& font) {
    QFontMetrics fm(font);
    double avg = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    return {int(std::lround(avg)), fm.height()};
}

// Every form test starts from the default record with no flags set, and
// records its message boxes instead of showing them.
inline void reset_form_test() {
    init_params();
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    msg_set_headless(true);
    msg_clear_shown();
}

// What the window's commands read besides the plan, back to the start: no
// run, no file, nothing changed, no chooser answer queued, no engine error.
inline void reset_window_test() {
    reset_form_test();
    SimRun = 0;
    srcfile[0] = '\0';
    plan_changed = false;
    chooser_clear();
    crt_clear_error();
}

// The texts of the message boxes shown since the last msg_clear_shown, in order.
inline QStringList shown_texts() {
    QStringList texts;
    for (const ShownMessage& m : msg_shown()) texts << m.text;
    return texts;
}

// Activates the form and presses Tab `steps` - 1 times, noting the object
// name of each control that holds the focus, starting with the first.
inline QStringList focus_walk(QDialog* dlg, qsizetype steps) {
    QStringList seen;
    dlg->activateWindow();
    if (!QTest::qWaitForWindowActive(dlg)) return seen;
    for (qsizetype i = 0; i < steps; ++i) {
        QWidget* f = QApplication::focusWidget();
        seen << (f ? f->objectName() : "<none>");
        if (!f) break;
        QTest::keyClick(f, Qt::Key_Tab);
    }
    return seen;
}

// A temporary folder that a test program makes the current one for its run:
// the program writes its run log and Batch.txt to the current folder, and
// tests must not leave them where they were started. `leave` goes back to the
// folder the program started in.
class CurrentTempDir : public QTemporaryDir {
public:
    // Makes the folder the current one; false when it could not be made or entered.
    bool enter() {
        start_ = QDir::currentPath();
        return isValid() && QDir::setCurrent(path());
    }
    void leave() const { QDir::setCurrent(start_); }

private:
    QString start_;
};
