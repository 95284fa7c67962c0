// The property bar on an opened drawing: a width typed with proportions
// kept doubles both sides, a rotation of "-90" turns it a quarter and the
// entry goes back to "0"; each is one undo step.
#include "E2eProgram.h"
#include "qtplatform/CommandRouter.h"
#include "app/OrvelView.h"
#include "model/DocContext.h"

#include <QLineEdit>
#include <QTimer>
#include <QTest>

namespace {

// Types into an edit as the operator does, then Enter hands the focus back
// to the view, which applies it.
void TypeAndEnter(QLineEdit* edit, COrvelView* view, const QString& text)
{
    edit->setFocus();
    ASSERT_TRUE(plat::WaitFor([edit] { return edit->hasFocus(); }));
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(plat::WaitFor([view] { return view->hasFocus(); }));
}

// Runs the program on the sample plate, its window active, and hands over
// the frame, the plate's document window, its view and its context.
template <typename Body>
void OnThePlate(Body body)
{
    plat::E2eProgram program;
    const QString plate = QStringLiteral(BRENVIK_SOURCE_DIR "/samples/plate.plt");
    const int status = program.Run({QStringLiteral("brenvik"), plate}, [&](COrvelApp& app) {
        CMainFrame& frame = *app.MainFrame();
        const std::vector<CChildFrame*> documents = plat::E2eProgram::Documents(frame);
        ASSERT_EQ(documents.size(), 1u);
        COrvelView* view = documents[0]->View();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        body(frame, *documents[0], view, view->Context());
    });
    EXPECT_EQ(status, 0);
}

} // namespace

TEST(PropertyEdit, WidthWithProportionsKeptAndRotationMinusNinetyAreOneStepEach)
{
    OnThePlate([](CMainFrame& frame, CChildFrame& document, COrvelView* view, DOCCONTEXT& ctx) {
        view->setFocus();
        ASSERT_TRUE(plat::WaitFor([view] { return view->hasFocus(); }));
        // The whole plate is selected: 120 x 80 mm.
        EXPECT_NEAR(ctx.m_rcSelect.Width(), 1200.0, 0.5);
        EXPECT_NEAR(ctx.m_rcSelect.Height(), 800.0, 0.5);

        ctx.m_bResizeFlag = 1; // keep proportions
        TypeAndEnter(frame.PropertyEdit(32831, false), view, QStringLiteral("240"));
        EXPECT_NEAR(ctx.m_rcSelect.Width(), 2400.0, 0.5);
        EXPECT_NEAR(ctx.m_rcSelect.Height(), 1600.0, 0.5);

        TypeAndEnter(frame.PropertyEdit(32855, false), view, QStringLiteral("-90"));
        EXPECT_EQ(frame.PropertyEdit(32855, false)->text(), QStringLiteral("0"));
        EXPECT_NEAR(ctx.m_rcSelect.Width(), 1600.0, 0.5);
        EXPECT_NEAR(ctx.m_rcSelect.Height(), 2400.0, 0.5);

        CommandRouter& router = frame.Router();
        router.Execute(cmd::EditUndo);
        EXPECT_NEAR(ctx.m_rcSelect.Width(), 2400.0, 0.5);
        router.Execute(cmd::EditUndo);
        EXPECT_NEAR(ctx.m_rcSelect.Width(), 1200.0, 0.5);
        EXPECT_NEAR(ctx.m_rcSelect.Height(), 800.0, 0.5);
        document.Document()->SetModifiedFlag(false);
    });
}

// A work-panel page moves the selection without an event of the view's (as
// nesting does): the bar shows the new place within a refresh, and never
// writes over what the operator is typing; with no drawing open it is empty.
TEST(PropertyEdit, TheBarFollowsASelectionMovedOutsideTheViewButNotUnderTyping)
{
    OnThePlate([](CMainFrame& frame, CChildFrame& document, COrvelView* view, DOCCONTEXT& ctx) {
        // The view's refresh: a 100 ms timer of its own.
        QTimer* refresh = nullptr;
        for (QTimer* t : view->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            if (t->isActive() && t->interval() == 100)
                refresh = t;
        ASSERT_NE(refresh, nullptr);
        int refreshes = 0;
        const QObject counting; // the count's connection ends with it
        QObject::connect(refresh, &QTimer::timeout, &counting, [&refreshes] { ++refreshes; });
        QLineEdit* x = frame.PropertyEdit(32853, false);
        QLineEdit* y = frame.PropertyEdit(32853, true);
        QLineEdit* w = frame.PropertyEdit(32831, false);
        const QString width = w->text();
        ASSERT_FALSE(width.isEmpty());

        // Moved as a page moves it: to 100 mm, 50 mm.
        const auto moveTo = [&ctx](double xmm, double ymm) {
            const CGeoBox before = ctx.m_rcSelect;
            ctx.m_rcSelect.SetEmpty();
            for (CDocData* o = ctx.m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext) {
                if (o->IsSelected() == 0)
                    continue;
                o->Move(before.BottomLeft(), CGeoPoint(kWorldOrigin + xmm * 10.0, kWorldOrigin + ymm * 10.0), &ctx);
                ctx.m_rcSelect.Union(o->GetBoundRect());
            }
        };
        moveTo(100.0, 50.0);
        ASSERT_TRUE(plat::WaitFor([x, y] { return x->text() == QStringLiteral("100.000 mm") &&
                                                  y->text() == QStringLiteral("50.000 mm"); }));
        EXPECT_EQ(w->text(), width);

        // Typing in the bar: the next move does not overwrite the typed text.
        x->setFocus();
        ASSERT_TRUE(plat::WaitFor([x] { return x->hasFocus(); }));
        x->setText(QStringLiteral("12"));
        moveTo(30.0, 20.0);
        const int before = refreshes;
        ASSERT_TRUE(plat::WaitFor([&] { return refreshes >= before + 2; }));
        EXPECT_EQ(x->text(), QStringLiteral("12"));
        EXPECT_EQ(y->text(), QStringLiteral("50.000 mm"));
        // Restore the text before leaving: the view applies a typed value on
        // focus out.
        x->setText(QStringLiteral("30.000 mm"));
        document.Document()->SetModifiedFlag(false);

        // The last drawing closed leaves no selection to show.
        frame.Router().Execute(cmd::FileClose);
        ASSERT_TRUE(plat::WaitFor([&frame] { return plat::E2eProgram::Documents(frame).empty(); }));
        ASSERT_TRUE(plat::WaitFor([x, y, w] { return x->text().isEmpty() && y->text().isEmpty() && w->text().isEmpty(); }));
    });
}
