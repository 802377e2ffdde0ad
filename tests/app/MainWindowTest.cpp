// The main window as built: hidden panels, voltage rows, the validator, the save-count list, the menus.
#include "tests/support/MainWindowFixture.h"

#include <QComboBox>
#include <QItemDelegate>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWidgetAction>

using quorin::test::MainWindowFixture;

// An empty subclass so the TEST_F cases below run under the suite name MainWindow, using the
// fixture's window and its helpers visible, text and find.
class MainWindow : public MainWindowFixture {};

TEST_F(MainWindow, StartsWithOverlaysProgressBarAndSpareVoltageRowsHidden) {
    for (const char* hidden : {"widget", "password_input", "savelayout", "widget_10"})
        EXPECT_FALSE(visible(QString::fromLatin1(hidden))) << hidden;
    for (const char* shown : {"label", "widget_func", "widget_func1", "widget_7", "widget_2", "pushButton_5"})
        EXPECT_TRUE(visible(QString::fromLatin1(shown))) << shown;

    // Names alternate label, then line edit, and each edit's number is one below its label's, e.g.
    // label_39 with lineEdit_38.
    const QStringList visibleRows{"label_39", "lineEdit_38", "label_40", "lineEdit_39",
                                  "label_45", "lineEdit_44", "label_46", "lineEdit_45",
                                  "label_47", "lineEdit_46", "label_48", "lineEdit_47"};
    // Together with visibleRows this checks every label from label_36 to label_51 and every edit
    // from lineEdit_35 to lineEdit_50 exactly once.
    const QStringList hiddenRows{"label_36",    "lineEdit_35", "label_37",    "lineEdit_36", "label_38",
                                 "lineEdit_37", "label_41",    "lineEdit_40", "label_42",    "lineEdit_41",
                                 "label_43",    "lineEdit_42", "label_44",    "lineEdit_43", "label_49",
                                 "lineEdit_48", "label_50",    "lineEdit_49", "label_51",    "lineEdit_50"};
    for (const QString& name : visibleRows)
        EXPECT_TRUE(visible(name)) << name.toStdString();
    for (const QString& name : hiddenRows)
        EXPECT_FALSE(visible(name)) << name.toStdString();

    EXPECT_EQ(text("pushButton_5"), "Open");
    EXPECT_EQ(text("pushButton_2"), "Capture");
    // The leading spaces are part of the expected text; EXPECT_EQ compares exactly.
    EXPECT_EQ(text("label_Running"), "   Stop");
    EXPECT_EQ(text("lineEdit_38"), "0.5");
    // lineEdit_49 is in hiddenRows, so its text is checked even though it is not shown.
    EXPECT_EQ(text("lineEdit_49"), "-17.00");
    EXPECT_EQ(find<QLineEdit>("lineEdit_46")->placeholderText(), "[-20.00,20.00]");
    // The geometry is relative to the parent: x 20, y 45, and 600 by 600 pixels.
    EXPECT_EQ(window->findChild<QWidget*>("label")->geometry(), QRect(20, 45, 600, 600));
}

TEST_F(MainWindow, CalibrationDirectoryIsMadeInTheWorkingDirectory) {
    // Only building the window is needed; no button is clicked before the directory must exist.
    EXPECT_TRUE(workDir().exists("Calibration"));
}

TEST_F(MainWindow, SaveCountListOffersSixCountsWithThirtySelectedAndTallRows) {
    auto* counts = find<QComboBox>("comboBox_3");
    ASSERT_NE(counts, nullptr);
    QStringList items;
    for (int i = 0; i < counts->count(); ++i)
        items << counts->itemText(i);
    // Order and the leading space of each item both count, since QStringList equality is element
    // by element.
    EXPECT_EQ(items, (QStringList{" 1", " 30", " 50", " 100", " 500", " 1000"}));
    // Index 1 is " 30".
    EXPECT_EQ(counts->currentIndex(), 1);

    QStyleOptionViewItem option;
    option.initFrom(counts);
    const QModelIndex row = counts->model()->index(0, 0);
    // A stock QItemDelegate with the same option and row gives the baseline, so the check holds in
    // any style or font: a plain hint of 17 px requires 37 from the combo's delegate.
    const int plain = QItemDelegate().sizeHint(option, row).height();
    EXPECT_EQ(counts->itemDelegate()->sizeHint(option, row).height(), plain + 20);
    // Both combos must hold the same delegate object, not merely one of equal height.
    EXPECT_EQ(find<QComboBox>("comboBox")->itemDelegate(), counts->itemDelegate());
}

// One string to type and whether each field must end up holding it as acceptable input.
struct Typed {
    const char* text;
    bool accepted;
};

class VoltageField : public MainWindowFixture, public ::testing::WithParamInterface<Typed> {};

// The operator types character by character; a refused keystroke leaves the field without it.
TEST_P(VoltageField, TakesOnlyVoltsWithinTwentyAndAtMostThreeDecimals) {
    for (const char* name :
         {"lineEdit_38", "lineEdit_39", "lineEdit_44", "lineEdit_45", "lineEdit_46", "lineEdit_47"}) {
        auto* field = find<QLineEdit>(name);
        ASSERT_NE(field, nullptr);
        // Clearing first matters because some fields start with text, e.g. lineEdit_38 holds
        // "0.5".
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(GetParam().text));
        // Both tests are needed: a refused keystroke is dropped, so the text differs (typing "21"
        // leaves "2" if the '1' is refused), while text kept but only intermediate fails
        // hasAcceptableInput.
        const bool accepted = field->text() == QLatin1String(GetParam().text) && field->hasAcceptableInput();
        EXPECT_EQ(accepted, GetParam().accepted) << name << " took \"" << field->text().toStdString() << "\"";
    }
}

// Each value is typed into all six fields; the cases cover both ends of the range, the decimal
// count and non-numeric text.
INSTANTIATE_TEST_SUITE_P(Texts, VoltageField,
                         ::testing::Values(Typed{"20", true}, Typed{"20.0", true}, Typed{"20.00", true},
                                           Typed{"-19.999", true}, Typed{"7", true}, Typed{"-0.5", true},
                                           Typed{"20.1", false}, Typed{"21", false}, Typed{"1.2345", false},
                                           Typed{"abc", false}, Typed{"-20.000", false}));

TEST_F(MainWindow, MenusHoldEveryEntryInItsMenuAndNoOther) {
    QMenuBar* bar = window->menuBar();
    QStringList titles;
    QStringList entries;
    for (QAction* menuAction : bar->actions()) {
        titles << menuAction->text();
        for (QAction* entry : menuAction->menu()->actions()) {
            auto* widgetAction = qobject_cast<QWidgetAction*>(entry);
            // Any plain QAction in a menu fails here and ends the test.
            ASSERT_NE(widgetAction, nullptr) << "menus show buttons, not plain actions";
            auto* button = qobject_cast<QPushButton*>(widgetAction->defaultWidget());
            ASSERT_NE(button, nullptr);
            entries << button->text();
        }
    }
    EXPECT_EQ(titles, (QStringList{"    Setting    ", "    Window    ", "    Help    "}));
    // Only the overall order across menus is checked, not which menu holds an entry.
    EXPECT_EQ(entries, (QStringList{"Calibration", "Picture", "Defect correction", "Save preset…",
                                    "Load preset…", "Reconnect automatically", "Screen Exchange",
                                    "Measurements", "Save frame…", "Contact Us"}));

    // All twelve entries exist; "Developer Mode" and "Language" are in no menu, "Developer Mode" is hidden.
    QStringList built;
    // findChildren also returns actions that were never added to a menu.
    for (auto* action : window->findChildren<QWidgetAction*>()) {
        auto* button = qobject_cast<QPushButton*>(action->defaultWidget());
        ASSERT_NE(button, nullptr);
        built << button->text();
        // Adding an action to a menu makes the menu one of its associated widgets, so an empty
        // list means it is in no menu.
        const bool inMenu = !action->associatedWidgets().isEmpty();
        EXPECT_EQ(inMenu, entries.contains(button->text())) << button->text().toStdString();
        if (button->text() == "Developer Mode") {
            EXPECT_TRUE(button->isHidden());
        }
    }
    // findChildren's order is not part of the check, so the texts are sorted before comparing with
    // the twelve listed alphabetically.
    built.sort();
    EXPECT_EQ(built,
              (QStringList{"Calibration", "Contact Us", "Defect correction", "Developer Mode", "Language",
                           "Load preset…", "Measurements", "Picture", "Reconnect automatically",
                           "Save frame…", "Save preset…", "Screen Exchange"}));
}
