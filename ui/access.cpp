// access.cpp: the accessible results area and the names of the forms' controls.
#include "access.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <climits>
#include <string>
#include <vector>

#include "mainwindow.h"
#include "paint.h"

namespace {

// Reads the view's text afresh on every call, so nothing built on it goes stale when the results
// change. A null or already destroyed view gives an empty list, which callers see as zero lines.
// Each byte becomes one Latin-1 character, with no UTF-8 decoding.
QStringList lines_of(const ResultsView* view) {
    QStringList lines;
    if (!view) return lines;
    for (const std::string& line : view->textLines()) lines << QString::fromLatin1(line.data(), qsizetype(line.size()));
    return lines;
}

// One line of the results, a read-only text inside the results area. It owns
// no object of its own; the area's interface deletes it.
class ResultLine : public QAccessibleInterface {
public:
    ResultLine(ResultsView* view, int index) : view_(view), index_(index) {}
    bool isValid() const override { return view_ && index_ < lines_of(view_).size(); }
    QObject* object() const override { return nullptr; }
    // windowHandle() is null until the top-level widget has a native window.
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QString();
        // value() yields an empty string for an index past the end, where operator[] would assert.
        return lines_of(view_).value(index_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!view_) return QRect();
        // Every line reports the rectangle of the whole area, in screen coordinates, because no
        // position per line is kept.
        return QRect(view_->mapToGlobal(QPoint(0, 0)), view_->size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !view_ || !view_->isVisible();
        return s;
    }

private:
    QPointer<ResultsView> view_;
    int index_;
};

// Presents the view as a pane with one child per line. Children are made on first request and kept
// by id, position i in children_ always standing for line i. The list never shrinks before
// destruction, so a client holding a line keeps a live object while the text changes.
class ResultsAccessible : public QAccessibleWidget {
public:
    explicit ResultsAccessible(ResultsView* view) : QAccessibleWidget(view, QAccessible::Pane), view_(view) {}
    ~ResultsAccessible() override {
        // Registered interfaces belong to Qt's cache. These have no QObject whose destruction
        // would drop them, so they must be removed by id here.
        for (QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return QStringLiteral("Results");
            case QAccessible::Description:
                return lines_of(view_).join('\n');
            default:
                return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return int(lines_of(view_).size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (children_.size() <= index)
            children_ << QAccessible::registerAccessibleInterface(new ResultLine(view_, int(children_.size())));
        return QAccessible::accessibleInterface(children_[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // A line object left over from a longer text is still found here, but it gives -1 since it
        // is no longer among the current children.
        for (int i = 0; i < children_.size(); ++i)
            if (QAccessible::accessibleInterface(children_[i]) == child) return i < childCount() ? i : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    QPointer<ResultsView> view_;
    mutable QList<QAccessible::Id> children_;
};

// Qt offers each installed factory the object's class name; returning null lets it try others. The
// cast relies on the name test before it.
QAccessibleInterface* results_factory(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("ResultsView") && object && object->isWidgetType())
        return new ResultsAccessible(static_cast<ResultsView*>(object));
    return nullptr;
}

// The group box whose frame holds the control, if any.
QGroupBox* group_of(QWidget* form, QWidget* control) {
    const QRect r = control->geometry();
    QGroupBox* best = nullptr;
    for (QGroupBox* group : form->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        // Boxes and controls are both direct children of the form, so their geometries share one
        // coordinate system and membership is judged by position, not by parent. The centre
        // decides for a control that straddles a frame.
        if (!group->geometry().contains(r.center())) continue;
        // The innermost one, should boxes ever nest.
        if (!best || best->geometry().contains(group->geometry())) best = group;
    }
    return best;
}

// A label's text as it reads: without the "&" that marks its mnemonic.
QString shown_text(const QString& text) {
    QString t = text;
    // Removes each "&" not followed by another, so "&Name" gives "Name" and "A && B" already
    // becomes "A & B".
    t.remove(QRegularExpression("&(?!&)"));
    return t.replace("&&", "&");
}

}  // namespace

// Works on current geometry, so the form must be laid out first. On equal gaps the label found
// first wins.
QLabel* label_of(QWidget* form, QWidget* control) {
    const QRect r = control->geometry();
    QGroupBox* group = group_of(form, control);
    QLabel* left = nullptr;
    QLabel* right = nullptr;
    QLabel* above = nullptr;
    int left_gap = INT_MAX, right_gap = INT_MAX, above_gap = INT_MAX;
    for (QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect l = label->geometry();
        // Blank labels and a bare "%" name nothing, and would otherwise win by being close.
        if (label->text().trimmed().isEmpty() || label->text() == QLatin1String("%")) continue;
        if (group_of(form, label) != group) continue;
        const int middle = l.center().y();
        // A label shares the line if its vertical centre lies within the control's height: for a
        // control spanning y 50 to 69, a centre at 58 counts and one at 45 does not.
        const bool same_line = middle >= r.top() && middle <= r.bottom();
        if (same_line && l.left() < r.left()) {
            // With a field starting at x 100, labels ending at 89 and 60 have gaps of 11 and 40,
            // so the first is kept.
            if (r.left() - l.right() < left_gap) left_gap = r.left() - l.right(), left = label;
        } else if (same_line && l.left() > r.right()) {
            if (l.left() - r.right() < right_gap) right_gap = l.left() - r.right(), right = label;
        } else if (l.bottom() <= r.top() && l.right() >= r.left() && l.left() <= r.right()) {
            if (r.top() - l.bottom() < above_gap) above_gap = r.top() - l.bottom(), above = label;
        }
    }
    // A label on the right comes last: in a row of fields it may belong to
    // the next one.
    return left ? left : above ? above : right;
}

namespace {

// The name of an edit field: its label's text, else the title of its group box.
QString label_for(QWidget* form, QWidget* control) {
    if (QLabel* label = label_of(form, control)) return shown_text(label->text()).trimmed();
    QGroupBox* group = group_of(form, control);
    return group ? group->title() : QString();
}

}  // namespace

// Must run before anything asks for the view's interface, since Qt caches the one it made first.
void install_results_accessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(results_factory);
}

// Call after the view holds its new lines, because clients may query them while handling these
// events. The first event covers the joined text, the second the list of line children.
void results_text_changed(QWidget* results_view) {
    QAccessibleEvent description(results_view, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
    QAccessibleEvent children(results_view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&children);
}

void name_form_controls(QWidget* form) {
    for (QWidget* control : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Keeps names set elsewhere and makes a repeated call harmless; such a control gets no
        // description here either.
        if (!control->accessibleName().isEmpty()) continue;
        QString name;
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            name = button->text();
            name.remove(QRegularExpression("&(?!&)"));
        } else if (qobject_cast<QLineEdit*>(control)) {
            name = label_for(form, control);
        } else {
            continue;
        }
        if (name.isEmpty()) continue;
        control->setAccessibleName(name);
        if (QGroupBox* group = group_of(form, control); group && control->accessibleDescription().isEmpty())
            control->setAccessibleDescription(group->title());
    }
}
