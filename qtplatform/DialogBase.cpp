#include "DialogBase.h"

#include "NumberEdit.h"
#include "platform/Prompt.h"
#include "settings/LanguageTable.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>

namespace {
CDialogBase::ModalAnswer g_modalAnswer;

CDialogBase* DialogOf(QWidget* w)
{
    for (; w != nullptr; w = w->parentWidget()) {
        if (auto* dialog = dynamic_cast<CDialogBase*>(w))
            return dialog;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// The outermost dialog in the widget's window: a page inside a dialog
// belongs to the dialog.
CDialogBase* OuterDialogOf(QWidget* w)
{
    CDialogBase* outer = nullptr;
    for (; w != nullptr; w = w->parentWidget()) {
        if (auto* dialog = dynamic_cast<CDialogBase*>(w))
            outer = dialog;
        if (w->isWindow())
            break;
    }
    return outer;
}

bool IsTextField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

// Watches the whole application for the presses and focus changes of the
// dialogs' fields.
class FieldGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            OnPress(w, static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::FocusOut:
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                OnFocusOut(edit, static_cast<QFocusEvent*>(event)->reason());
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A press in a dialog that gives no control the focus leaves none with
    // the field that had it: a press on a disabled field must not send the
    // next keys to the field before it.
    static void OnPress(QWidget* w, QPoint at)
    {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || !IsTextField(focus) || focus == w || focus->isAncestorOf(w))
            return;
        CDialogBase* dialog = OuterDialogOf(focus);
        if (dialog == nullptr || (dialog != w && !dialog->isAncestorOf(w)))
            return;
        // The widget Qt gives the focus to: the first one from the pressed
        // one up that is enabled and takes it on a click.
        for (QWidget* at_ = w; at_ != nullptr; at_ = at_->parentWidget()) {
            if (at_->isEnabled() && (at_->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus &&
                at_->rect().contains(at))
                return;
            if (at_->isWindow())
                break;
            at += at_->pos();
        }
        focus->clearFocus();
    }

    static void OnFocusOut(QLineEdit* edit, Qt::FocusReason reason)
    {
        NumberRange range;
        if (RefusingNumberEdit() || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            !GetNumberRange(edit, range) || DialogOf(edit) == nullptr)
            return;
        // A push button pressed (OK, Cancel, another action) checks what it
        // takes itself: Cancel must close whatever the field holds. Tab onto
        // one leaves the field as any other move does.
        if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            button != nullptr && !button->isCheckable() && reason != Qt::TabFocusReason &&
            reason != Qt::BacktabFocusReason)
            return;
        // Checked once the focus has settled: a message box may not open in
        // the middle of a focus change.
        QTimer::singleShot(0, edit, [edit] {
            // A field left for another tab is checked too: the refusal
            // brings its tab back.
            QString message;
            if (RefusingNumberEdit() || edit->hasFocus() || !edit->isEnabled() || edit->isHidden() ||
                !edit->window()->isVisible() || NumberEditTakes(edit, &message))
                return;
            RefuseNumberEdit(edit, message);
        });
    }
};

void WatchFields()
{
    static QPointer<FieldGuard> guard;
    if (guard != nullptr || QCoreApplication::instance() == nullptr)
        return;
    guard = new FieldGuard(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(guard);
}

} // namespace

CDialogBase::CDialogBase(int templateId, std::u16string_view section, QWidget* parent)
    : QDialog(parent), m_templateId(templateId), m_section(section)
{
    // Named by its template, as its controls are by their ids.
    setObjectName(QString::number(templateId));
    WatchFields();
}

int CDialogBase::DoModal()
{
    OnInitDialog();
    MarkNumberFields();
    FitTitle();
    if (g_modalAnswer)
        return g_modalAnswer(*this);
    return exec() == QDialog::Accepted ? plat::IDOK : plat::IDCANCEL;
}

void CDialogBase::FitTitle()
{
    QLayout* box = layout();
    const QString title = windowTitle();
    if (box == nullptr || title.isEmpty())
        return;
    QFont bold = font();
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(title) + kTitleBarLines * fontMetrics().height();
    const int missing = needed - box->totalSizeHint().width();
    if (missing <= 0)
        return;
    // Wider margins widen a dialog of any layout, fixed in size or not.
    QMargins margins = box->contentsMargins();
    margins.setLeft(margins.left() + missing / 2);
    margins.setRight(margins.right() + missing - missing / 2);
    box->setContentsMargins(margins);
}

void CDialogBase::Create(QWidget* parent)
{
    setParent(parent, Qt::Widget);
    if (m_created)
        return;
    m_created = true;
    OnInitDialog();
    MarkNumberFields();
}

std::u16string CDialogBase::SectionText(int k) const
{
    return LanguageText(RegisteredLanguageTable(), m_section, k);
}

void CDialogBase::SetTitleFromSection(int k)
{
    const std::u16string text = SectionText(k);
    if (!text.empty())
        setWindowTitle(QString::fromStdU16String(text));
}

void CDialogBase::SetTextFromSection(QWidget* control, int k) const
{
    const std::u16string text = SectionText(k);
    if (text.empty() || control == nullptr)
        return;
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(QString::fromStdU16String(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(QString::fromStdU16String(text));
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(QString::fromStdU16String(text));
}

void CDialogBase::SetModalAnswerForTesting(ModalAnswer answer)
{
    g_modalAnswer = std::move(answer);
}

bool CDialogBase::CheckNumberFields()
{
    NumberRange range;
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        // Hidden rows and disabled fields are not the operator's to set.
        if (edit->window() != window() || edit->isHidden() || !edit->isEnabled() || !GetNumberRange(edit, range))
            continue;
        QString message;
        if (!NumberEditTakes(edit, &message)) {
            RefuseNumberEdit(edit, message);
            return false;
        }
    }
    return true;
}

void CDialogBase::MarkNumberFields()
{
    NumberRange range;
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        if (GetNumberRange(edit, range))
            MarkNumberEdit(edit);
    }
}

void CDialogBase::accept()
{
    if (CheckNumberFields() && OnOK())
        QDialog::accept();
}

QSize DialogUnitsToPixels(const QFont& font, int x, int y)
{
    const QFontMetrics metrics(font);
    // Rounded to the nearest pixel, halves away from zero.
    auto scale = [](long long units, long long base, long long divisor) {
        const long long product = units * base;
        const long long half = divisor / 2;
        return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
    };
    return QSize(scale(x, metrics.averageCharWidth(), 4), scale(y, metrics.height(), 8));
}

int ButtonWidthForText(const QWidget& button, const QString& text)
{
    QString shown = text;
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const QStyle* style = button.style();
    return QFontMetrics(button.font()).horizontalAdvance(shown) +
           style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
}
