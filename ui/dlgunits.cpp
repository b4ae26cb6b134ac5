// dlgunits.cpp: dialog units, and forms built from tables of controls.
#include "dlgunits.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "access.h"
#include "dlg_fields.h"

int mul_div(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t product = int64_t(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    uint64_t p = product < 0 ? uint64_t(-product) : uint64_t(product);
    uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
    uint64_t q = (p + d / 2) / d;  // halves round away from zero
    if (q > uint64_t(std::numeric_limits<int>::max())) return -1;
    return negative ? -int(q) : int(q);
}

QFont dlg_font() {
    // The forms were designed for the 8-point shell dialog font; where the
    // platform has none, its own sans-serif at the same size stands in.
    QString family = QStringLiteral("MS Shell Dlg");
    if (!QFontDatabase::hasFamily(family)) family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family, 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DlgBaseUnits dlg_base_units(const QFont& font) {
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average of 52 letters, rounded the platform's way: (w / 26 + 1) / 2.
    return {(width / 26 + 1) / 2, fm.height()};
}

QRect dlg_rect(DlgBaseUnits u, int x, int y, int w, int h) {
    return QRect(mul_div(x, u.x, 4), mul_div(y, u.y, 8), mul_div(w, u.x, 4), mul_div(h, u.y, 8));
}

DlgForm::DlgForm(QWidget* owner, const char* caption, int w, int h)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setModal(true);
    setWindowTitle(QString::fromLatin1(caption));
    QFont font = dlg_font();
    setFont(font);
    units_ = dlg_base_units(font);
    QRect client = dlg_rect(units_, 0, 0, w, h);
    setFixedSize(client.size());
}

void DlgForm::build_controls(std::span<const CtlRow> rows) {
    for (const CtlRow& row : rows) {
        QString text = QString::fromLatin1(row.text);
        QWidget* w = nullptr;
        switch (row.kind) {
            case CtlKind::Edit:
            case CtlKind::EditDigits:
            case CtlKind::EditShow: {
                auto* edit = new FieldEdit(this, row.kind == CtlKind::EditDigits);
                edit->setText(text);
                if (row.kind == CtlKind::EditShow) {
                    edit->setFrame(false);
                    edit->setEnabled(false);
                }
                w = edit;
                break;
            }
            case CtlKind::LText:
            case CtlKind::RText: {
                auto* label = new QLabel(text, this);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment((row.kind == CtlKind::RText ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
                w = label;
                break;
            }
            case CtlKind::Group:
                w = new QGroupBox(text, this);
                break;
            case CtlKind::Check:
                w = new QCheckBox(text, this);
                break;
            case CtlKind::DefPush:
            case CtlKind::Push: {
                auto* button = new QPushButton(text, this);
                button->setDefault(row.kind == CtlKind::DefPush);
                w = button;
                break;
            }
        }
        if (row.id != 0) w->setObjectName(QString::number(row.id));
        w->setFocusPolicy(Qt::NoFocus);
        QRect rect = dlg_rect(units_, row.x, row.y, row.w, row.h);
        if (row.kind == CtlKind::LText || row.kind == CtlKind::RText) {
            // Our dialog font is wider than the one the forms were drawn for: a
            // label that no longer fits grows (leftwards when right-aligned)
            // rather than losing letters.
            const int need = w->fontMetrics().horizontalAdvance(text) + 1;
            if (need > rect.width()) {
                if (row.kind == CtlKind::RText)
                    rect.setLeft(std::max(0, rect.right() + 1 - need));
                else
                    rect.setWidth(need);
            }
        }
        w->setGeometry(rect);
        // A group box only frames its neighbours; it must not cover them.
        if (row.kind == CtlKind::Group) w->lower();
    }
    name_form_controls(this);
}

void DlgForm::set_tab_order(std::span<const int> ids) {
    QWidget* previous = nullptr;
    tab_.clear();
    for (int id : ids) {
        QWidget* w = control<QWidget>(id);
        if (!w) continue;
        tab_.push_back(w);
        w->setFocusPolicy(Qt::StrongFocus);
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
}

void DlgForm::wire_buttons(int ok_id, int cancel_id, std::function<void()> on_ok) {
    QPushButton* ok = control<QPushButton>(ok_id);
    QPushButton* cancel = control<QPushButton>(cancel_id);
    connect(ok, &QPushButton::clicked, this, [this, on_ok] {
        stay_open_ = false;
        on_ok();
        if (!stay_open_) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    assign_mnemonics(ok, cancel);
    // The user starts on the first value, not on a button.
    QWidget* first = tab_.empty() ? static_cast<QWidget*>(ok) : tab_.front();
    first->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(first)) edit->selectAll();
}

namespace {

// Puts "&" before the first letter or digit of `text` not in `used` (before
// its first one when all are taken) and notes it as used. A text that has a
// mnemonic already keeps it.
QString with_mnemonic(const QString& text, QString& used) {
    const qsizetype marked = text.indexOf(QRegularExpression("&[^&]"));
    if (marked >= 0) {
        used += text.at(marked + 1).toLower();
        return text;
    }
    qsizetype at = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i).toLower();
        if (!c.isLetterOrNumber() || c.unicode() > 127) continue;
        if (at < 0) at = i;
        if (!used.contains(c)) {
            at = i;
            break;
        }
    }
    if (at < 0) return text;
    used += text.at(at).toLower();
    QString out = text;
    out.replace("&", "&&");
    // Every "&" before the place was doubled.
    const qsizetype shift = text.left(at).count('&');
    return out.insert(at + shift, '&');
}

}  // namespace

void DlgForm::assign_mnemonics(QWidget* ok, QWidget* cancel) {
    QString used;
    auto mark = [&used](QWidget* w) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(with_mnemonic(b->text(), used));
    };
    mark(ok);
    mark(cancel);
    for (QWidget* w : tab_) {
        if (w == ok || w == cancel) continue;
        if (qobject_cast<QLineEdit*>(w)) {
            QLabel* label = label_of(this, w);
            if (!label || label->buddy()) continue;
            label->setText(with_mnemonic(label->text(), used));
            label->setBuddy(w);
        } else {
            mark(w);
        }
    }
}

void DlgForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->geometry().center());
        move(frame.topLeft());
    }
}
