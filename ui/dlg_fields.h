// dlg_fields.h: the Qt edit fields of the input forms, shown and read back
// through the layer's field logic (forms.h).
//
// Every number passes through a text of at most 19 characters. A field takes
// no more than that from the keyboard; a value whose text does not fit (or does
// not read back at all) is shown whole but is never stored cut: left as shown,
// such a field keeps its value and gets its error flag.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "forms.h"

// Colours of an edit field: its text, the background right behind the text,
// and the brush for the rest of the field.
struct EditColours {
    QColor text;
    QColor text_bk;
    QColor brush;
};

// Black (red when `flagged`) on RGB(236, 236, 236), the rest in the system
// window colour.
EditColours edit_colours(bool flagged);

// An edit field of a form. Optionally accepts only digit keys, and optionally
// paints its colours (text background behind the text only, as the platform's
// edit fields do).
class FieldEdit : public QLineEdit {
public:
    explicit FieldEdit(QWidget* parent, bool digits_only);
    bool digits_only() const { return digits_only_; }
    void set_colours(const EditColours& c);
    bool has_colours() const { return coloured_; }
    const EditColours& colours() const { return colours_; }
    // Where the text background is painted, in the field's pixels.
    QRect text_rect() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool digits_only_;
    bool coloured_ = false;
    EditColours colours_;
};

// Lets a shown-only field (disabled, without a frame) read like a read-only
// one: its text in the platform's normal text colour (WindowText) on the
// form's background (Window), not in the faint colour of a disabled field.
void show_readable(FieldEdit* edit);

// Shows the value in `edit` as field_shown() says (a name as its bytes in the
// local 8-bit encoding, no longer than the read limit): red while flagged,
// with its reason as the tooltip.
void fill_field(FieldEdit* edit, const Field& f, const unsigned char* flags);

// Reads `edit` back into the record: a number through store_text() (the
// field's modified state saying whether the user changed it), a name into its
// buffer, cut to the read limit and to whole characters.
void store_field(const FieldEdit* edit, const Field& f, unsigned char* flags);

// Why a flagged value is in error, shown as the tooltip of its red field:
// the text that was read and what is wrong with it ("'12x' is not a number:
// only its start reads, as 12"). Kept with the plan (note_flag_reason) per
// flag table (Perror or Berror) and flag, "" while the flag is clear; an
// empty text forgets it. clear_flag_reasons forgets every reason and text.
void set_flag_reason(const unsigned char* flags, int k, const QString& why);
QString flag_reason(const unsigned char* flags, int k);
void clear_flag_reasons();

// The text in error as the user typed it (or the plan's file held it), kept
// with the plan (note_error_text, which a save writes in place of the value)
// so that the field shows it again; a null text when none is kept (a null
// `text` forgets it).
void set_flag_typed(const unsigned char* flags, int k, const QString& text);
QString flag_typed(const unsigned char* flags, int k);

// Why the parsers turned `text` down after reading `value` from its start,
// as the plan reader says it (number_reason): "'12x' is not a number: only
// its start reads, as 12".
QString not_a_number_reason(const QString& text, double value);

// Copies `text` into the byte buffer `buf` of `size` bytes in the local 8-bit
// encoding, cut to the whole characters that fit before the NUL.
void text_to_buffer(const QString& text, char* buf, size_t size);
