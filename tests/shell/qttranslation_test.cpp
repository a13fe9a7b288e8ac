#include "shell/qttranslation.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(QtTranslation, QtDialogsSpeakJapanese)
{
    QTranslator* translator = InstallQtTranslation();
    ASSERT_NE(translator, nullptr);

    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* label : colours.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("基本カラー(&B)"))) << labels.join(u'|').toStdString();

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));

    // The other tests of this program see Qt as it was.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace
} // namespace kavrel
