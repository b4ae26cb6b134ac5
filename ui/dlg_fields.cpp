// dlg_fields.cpp: edit fields of the input forms; showing and reading back values.
#include "dlg_fields.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cstdio>
#include <cstring>

#include "params.h"
#include "util.h"

EditColours edit_colours(bool flagged) {
    QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
    return {flagged ? QColor(255, 0, 0) : QColor(0, 0, 0), QColor(236, 236, 236), window};
}

FieldEdit::FieldEdit(QWidget* parent, bool digits_only) : QLineEdit(parent), digits_only_(digits_only) {}

void FieldEdit::set_colours(const EditColours& c) {
    colours_ = c;
    coloured_ = true;
    QPalette pal = palette();
    // A greyed field keeps the platform's faint text.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) pal.setColor(g, QPalette::Text, c.text);
    // The panel itself is left unpainted: paintEvent lays down both backgrounds.
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    update();
}

void FieldEdit::keyPressEvent(QKeyEvent* e) {
    if (digits_only_) {
        const QString t = e->text();
        bool printable = !t.isEmpty() && t.at(0).isPrint();
        bool digits = !t.isEmpty();
        for (QChar c : t)
            if (c < u'0' || c > u'9') digits = false;
        // A digits-only field drops every other character key; editing and
        // navigation keys (and pasting) still work.
        if (printable && !digits) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

QRect FieldEdit::text_rect() const {
    // The cursor rectangle starts 5 pixels left of the cursor's x in the text,
    // which gives the text's origin whatever the horizontal scroll is.
    QRect cr = cursorRect();
    const QFontMetrics fm = fontMetrics();
    int cursor_x = fm.horizontalAdvance(displayText().left(cursorPosition()));
    int origin = cr.x() + 5 - cursor_x;
    return QRect(origin, cr.y(), fm.horizontalAdvance(displayText()), fm.height());
}

void FieldEdit::paintEvent(QPaintEvent* e) {
    if (coloured_ && !isEnabled()) {
        // Greyed: the form's own background, no text background.
        QPainter p(this);
        p.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Disabled, QPalette::Window));
    } else if (coloured_) {
        QPainter p(this);
        p.fillRect(rect().adjusted(1, 1, -1, -1), colours_.brush);
        QRect text = text_rect();
        if (!displayText().isEmpty()) p.fillRect(text & rect().adjusted(1, 1, -1, -1), colours_.text_bk);
    }
    QRect before = coloured_ ? text_rect() : QRect();
    QLineEdit::paintEvent(e);
    // Painting may have scrolled the text; paint again with the new place.
    if (coloured_ && text_rect() != before) update();
}

void show_readable(FieldEdit* edit) {
    QPalette pal = edit->palette();
    const QColor text = pal.color(QPalette::Active, QPalette::WindowText);
    const QColor back = pal.color(QPalette::Active, QPalette::Window);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Text, text);
        pal.setColor(g, QPalette::Base, back);
    }
    edit->setPalette(pal);
}

QString field_text(const Field& f) {
    char buf[64];  // the longest "%8.3f" of a float is 47 characters
    switch (f.fmt) {
        case FieldFmt::Int:
            std::snprintf(buf, sizeof buf, "%d", int(*static_cast<const int32_t*>(f.value)));
            break;
        case FieldFmt::Amount:
            amount_text(buf, double(*static_cast<const float*>(f.value)));
            break;
        case FieldFmt::Rate:
            std::snprintf(buf, sizeof buf, "%8.3f", double(*static_cast<const float*>(f.value)));
            break;
        case FieldFmt::Name: {
            const char* name = static_cast<const char*>(f.value);
            return QString::fromLocal8Bit(name, qsizetype(strnlen(name, f.size)));
        }
    }
    return QString::fromLatin1(buf);
}

void fill_field(FieldEdit* edit, const Field& f, const unsigned char* flags) {
    QString text = field_text(f);
    int limit = FIELD_READ_LIMIT;
    // A value whose text is longer is shown whole, not cut by the field.
    if (f.fmt != FieldFmt::Name && text.size() > limit) limit = int(text.size());
    const bool flagged = f.flag != 0 && flags[f.flag] != 0;
    // A value in error shows again as the user typed it, until it is changed.
    const QString typed = flagged ? flag_typed(flags, f.flag) : QString();
    if (!typed.isNull()) {
        text = typed;
        if (text.size() > limit) limit = int(text.size());
    }
    edit->setMaxLength(limit);
    edit->setText(text);
    edit->setModified(false);
    edit->setCursorPosition(0);
    edit->set_colours(edit_colours(flagged));
    QString why;
    if (flagged) {
        why = flag_reason(flags, f.flag);
        if (why.isEmpty()) why = QStringLiteral("This value is in error.");
    }
    edit->setToolTip(why);
}

void store_field(const FieldEdit* edit, const Field& f, unsigned char* flags) {
    const QString text = edit->text();
    if (f.fmt == FieldFmt::Name) {
        text_to_buffer(text.left(FIELD_READ_LIMIT), static_cast<char*>(f.value), f.size);
        return;
    }
    // A text in error shown again as it was typed reads as typed: it is in
    // error again, not a shown value that fails to read back.
    const bool shown_as_typed =
        flags[f.flag] && !flag_typed(flags, f.flag).isNull() && text == flag_typed(flags, f.flag);
    if (text.size() > FIELD_READ_LIMIT) {
        // Cutting the text would store a number nobody typed.
        flags[f.flag] = 1;
        set_flag_reason(
            flags, f.flag,
            QString("'%1' is longer than %2 characters; the value was kept").arg(text).arg(FIELD_READ_LIMIT));
        if (edit->isModified() || shown_as_typed) set_flag_typed(flags, f.flag, text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    unsigned char err = 0;
    int32_t i = 0;
    float v = 0;
    if (f.fmt == FieldFmt::Int)
        err = atoi_e(&i, bytes.constData());
    else if (f.fmt == FieldFmt::Amount)
        err = ctof_e(&v, bytes.constData());
    else
        err = atof_e(&v, bytes.constData());
    if (err && !edit->isModified() && !shown_as_typed) {
        // The shown text does not stand for the value (too large for an
        // amount's text, say) and the user did not replace it: keep the value.
        flags[f.flag] = 1;
        set_flag_reason(flags, f.flag, QString("'%1' does not read back; the value was kept").arg(text));
        return;
    }
    if (f.fmt == FieldFmt::Int)
        *static_cast<uint32_t*>(f.value) = uint32_t(i);
    else
        *static_cast<float*>(f.value) = v;
    QString why;
    if (err) {
        why = parse_reason(text, f.fmt == FieldFmt::Int ? double(uint32_t(i)) : double(v), f.fmt == FieldFmt::Amount);
    } else if (f.fmt == FieldFmt::Amount) {
        // Read whole, but more than the program can show and count with.
        if (const char* problem = amount_problem(v)) {
            err = 1;
            why = QString("'%1' is %2").arg(text, QString::fromLatin1(problem));
        }
    }
    flags[f.flag] = err;
    set_flag_reason(flags, f.flag, why);
    // A value in error is saved, and shown again, as typed, never as the
    // number read from it.
    set_flag_typed(flags, f.flag, err ? text : QString());
}

// The reasons and the texts in error live with the plan in the core, which
// saves a value in error as its text.
void set_flag_reason(const unsigned char* flags, int k, const QString& why) {
    note_flag_reason(flags, k, why.toStdString());
}

QString flag_reason(const unsigned char* flags, int k) {
    if (flags == Perror) return QString::fromStdString(param_flag_reason(k));
    if (flags == Berror) return QString::fromStdString(batch_flag_reason(k));
    return QString();
}

void clear_flag_reasons() {
    for (int k = 1; k < NPERROR; ++k) {
        note_flag_reason(Perror, k, std::string());
        note_error_text(Perror, k, nullptr);
    }
    for (int k = 1; k < NBERROR; ++k) {
        note_flag_reason(Berror, k, std::string());
        note_error_text(Berror, k, nullptr);
    }
}

void set_flag_typed(const unsigned char* flags, int k, const QString& text) {
    note_error_text(flags, k, text.isNull() ? nullptr : text.toUtf8().constData());
}

QString flag_typed(const unsigned char* flags, int k) {
    const char* text = error_text(flags, k);
    return text ? QString::fromUtf8(text) : QString();
}

QString not_a_number_reason(const QString& text, double value) {
    return QString::fromStdString(number_reason(text.toUtf8().constData(), value));
}

QString parse_reason(const QString& text, double value, bool amount) {
    QString why = not_a_number_reason(text, value);
    // A negative amount says what cannot be negative.
    if (amount) why.replace("which this value cannot be", "which this amount cannot be");
    return why;
}

void text_to_buffer(const QString& text, char* buf, size_t size) {
    if (size == 0) return;
    QString t = text;
    QByteArray bytes = t.toLocal8Bit();
    while (size_t(bytes.size()) > size - 1) {
        t.chop(t.size() >= 2 && t.at(t.size() - 1).isLowSurrogate() ? 2 : 1);
        bytes = t.toLocal8Bit();
    }
    std::memcpy(buf, bytes.constData(), size_t(bytes.size()));
    buf[bytes.size()] = '\0';
}

QString ending_age_reason() {
    return QString("the ending age (%1) is below the retirement age (%2)").arg(params.end_age).arg(params.start_age);
}

QString amounts_reason(float least, float full) {
    char a[32], b[32];
    amount_text(a, double(least));
    amount_text(b, double(full));
    return QString("the least amount (%1) is above the full amount (%2)")
        .arg(QString::fromLatin1(a), QString::fromLatin1(b));
}
