// The library's entry window, run by RunEntry inside the suite's QApplication (offscreen),
// operated through its controls while it is modal; what it saved is read back through the
// library.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/calib_home.h"

namespace kl58::test {
namespace {

constexpr std::array<double, 8> kStored = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int kWatchdogMs = 20000;  // a window left open by a failed check is closed after this

class CalibEntryTest : public ConnectedHome {
protected:
    // Runs `operate` on the modal entry window once it is up, then closes the window with its
    // own button; returns what RunEntry returned.
    HRESULT RunEntry(ICalibLibrary* library, const std::function<void(QDialog&)>& operate)
    {
        bool operated = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || operated) return;
            operated = true;
            operate(*dialog);
            if (auto* close = dialog->findChild<QPushButton*>("close")) {
                QTest::mouseClick(close, Qt::LeftButton);
            }
            if (dialog->isVisible()) dialog->reject();
        });
        poll.start(10);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        watchdog.start(kWatchdogMs);
        const HRESULT status = library->RunEntry();
        EXPECT_TRUE(operated) << "the entry window never showed";
        return status;
    }
};

std::vector<QLineEdit*> Fields(QDialog& dialog)
{
    std::vector<QLineEdit*> fields;
    for (int index = 0; index < 8; ++index) {
        fields.push_back(dialog.findChild<QLineEdit*>("coefficient" + QString::number(index)));
    }
    return fields;
}

TEST_F(CalibEntryTest, TheOperatorPicksOrTypesANumberAndSavesTypedCoefficients)
{
    SaveCalibration(u"5", kStored, 45000.0, false);
    CCalibLibraryRef library = Connect();
    ASSERT_GE(library->DefineType(TYPE), 0);
    const char16_t* names[] = {u"a1", u"b1", u"a2", u"b2", u"a3", u"b3", u"a4", u"b4"};
    ASSERT_GE(library->DefineProbe(PROBE, u"Ri = ai*ri + bi", 8, names), 0);

    const HRESULT status = RunEntry(library.Get(), [](QDialog& dialog) {
        auto* number = dialog.findChild<QComboBox*>("number");
        auto* save = dialog.findChild<QPushButton*>("save");
        auto* statusLine = dialog.findChild<QLabel*>("status");
        const std::vector<QLineEdit*> fields = Fields(dialog);
        ASSERT_TRUE(number && save && statusLine);
        for (QLineEdit* field : fields) ASSERT_TRUE(field);
        QStringList labels;
        for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
        EXPECT_TRUE(labels.contains("a1") && labels.contains("b4"))
            << labels.join(",").toStdString();

        // Picking a known number shows its coefficients.
        ASSERT_EQ(number->count(), 1);
        EXPECT_EQ(number->itemText(0), "5");
        number->setCurrentIndex(0);
        EXPECT_EQ(fields[7]->text(), "8");
        fields[0]->setText("2,5");  // either decimal separator
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_TRUE(statusLine->text().contains("5")) << statusLine->text().toStdString();

        // A new number, with one value that is no number first.
        number->setEditText("77-Б");
        for (size_t index = 0; index < fields.size(); ++index) {
            fields[index]->setText(QString::number(index * 0.5));
        }
        fields[3]->setText("abc");
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_TRUE(statusLine->text().contains("b2")) << statusLine->text().toStdString();
        fields[3]->setText("-1.5");
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(number->findText("77-Б"), 1);  // the list shows the new number
    });
    EXPECT_EQ(status, S_OK);
    library.Reset();

    const Loaded picked = Load(u"5");
    EXPECT_EQ(picked.values[0], 2.5);
    EXPECT_EQ(picked.values[7], 8.0);
    EXPECT_EQ(picked.kind, 0);
    EXPECT_GT(picked.date, 45000.0);  // dated when saved
    const Loaded typed = Load(u"77-Б");
    ASSERT_GE(typed.select, 0);
    EXPECT_EQ(typed.values[2], 1.0);
    EXPECT_EQ(typed.values[3], -1.5);
    EXPECT_EQ(typed.kind, 0);
}

TEST_F(CalibEntryTest, ClosingWithoutSavingWritesNothing)
{
    CCalibLibraryRef library = Connect();
    ASSERT_GE(library->DefineType(TYPE), 0);
    const char16_t* names[] = {u"a1"};
    ASSERT_GE(library->DefineProbe(PROBE, u"Ri = ai*ri + bi", 1, names), 0);
    const HRESULT status = RunEntry(library.Get(), [](QDialog& dialog) {
        auto* number = dialog.findChild<QComboBox*>("number");
        auto* save = dialog.findChild<QPushButton*>("save");
        ASSERT_TRUE(number && save);
        number->setEditText("3");
        QTest::mouseClick(save, Qt::LeftButton);  // refused: the value field is empty
    });
    EXPECT_EQ(status, S_FALSE);
    EXPECT_LT(Load(u"3").select, 0);
}

}  // namespace
}  // namespace kl58::test
