// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology sees of the real windows: every control a user
// can act on has a name, and every progress bar reports its value.

#include "PrivateDesktopSession.h"
#include "ScanProgressBar.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QDialog>
#include <QtTest>

using velloquin::test::PrivateDesktopSession;
using velloquin::test::WindowFixture;

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlHasANameAndEveryProgressBarAValue();

private:
    // The controls without a name below `root`, described for the failure message.
    static QStringList unnamedControls(QAccessibleInterface* root);
    static QList<QAccessibleInterface*> progressBars(QAccessibleInterface* root);

    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Running};
};

namespace {

bool isInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::ProgressBar:
    case QAccessible::ButtonMenu:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

void walk(QAccessibleInterface* node, const std::function<void(QAccessibleInterface*)>& visit) {
    if (node == nullptr || node->state().invisible) {
        return;
    }
    visit(node);
    for (int i = 0; i < node->childCount(); ++i) {
        walk(node->child(i), visit);
    }
}

} // namespace

QStringList AccessibilityTest::unnamedControls(QAccessibleInterface* root) {
    QStringList unnamed;
    walk(root, [&](QAccessibleInterface* node) {
        if (isInteractive(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
            unnamed << QStringLiteral("%1 (role %2)")
                           .arg(node->object() != nullptr ? node->object()->objectName() : QStringLiteral("?"))
                           .arg(node->role());
        }
    });
    return unnamed;
}

QList<QAccessibleInterface*> AccessibilityTest::progressBars(QAccessibleInterface* root) {
    QList<QAccessibleInterface*> bars;
    walk(root, [&](QAccessibleInterface* node) {
        if (node->role() == QAccessible::ProgressBar) {
            bars << node;
        }
    });
    return bars;
}

void AccessibilityTest::everyControlHasANameAndEveryProgressBarAValue() {
    WindowFixture f;
    f.start();
    auto* bar = f.find<velloquin::ui::TScanProgressBar>(QStringLiteral("progressbar1"));
    bar->start(5000);
    bar->setPosition(1250);
    for (int page = 0; page < f.pages()->count(); ++page) {
        f.pages()->setCurrentIndex(page);
        QTest::qWait(0);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&f.window());
        QCOMPARE(unnamedControls(window), QStringList());
        if (page == 3) {
            const auto bars = progressBars(window);
            QCOMPARE(bars.size(), 1);
            QAccessibleValueInterface* value = bars.front()->valueInterface();
            QVERIFY(value != nullptr);
            QCOMPARE(value->currentValue().toULongLong(), 1250ULL);
            QCOMPARE(value->maximumValue().toULongLong(), 5000ULL);
            QCOMPARE(bars.front()->text(QAccessible::Name), QStringLiteral("Progress:"));
        }
    }
    f.trigger(QStringLiteral("Options1"));
    f.trigger(QStringLiteral("mnuAbout"));
    for (const char* name : {"frmPrefs", "frmAbout"}) {
        auto* dialog = f.window().findChild<QDialog*>(QString::fromLatin1(name));
        QTest::qWait(0);
        QCOMPARE(unnamedControls(QAccessible::queryAccessibleInterface(dialog)), QStringList());
    }
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
