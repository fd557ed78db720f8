// SPDX-License-Identifier: GPL-2.0-or-later
// The window's form: every widget and layout of the main window, their object names, texts,
// sizes and tab order (creation order), and the form's own signal connections.
#pragma once
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <qcustomplot.h>

#include "settings/job_settings.h"

QT_BEGIN_NAMESPACE

class Ui_Dialog {
public:
    QVBoxLayout *verticalLayout;
    QHBoxLayout *horizontalLayout_6;
    QLabel *label;
    QLabel *label_CPU;
    QSpacerItem *horizontalSpacer_6;
    QLabel *label_VER;
    QHBoxLayout *horizontalLayout_3;
    QLabel *label_ip;
    QSpacerItem *horizontalSpacer_3;
    QCheckBox *usenet;
    QLabel *label_com;
    QComboBox *comboBox_COM;
    QHBoxLayout *horizontalLayout;
    QLabel *label_3;
    QLineEdit *lineEdit_FILE;
    QPushButton *Button_Browse;
    QHBoxLayout *horizontalLayout_2;
    QLabel *label_7;
    QLabel *label_MODIFIED;
    QSpacerItem *horizontalSpacer_2;
    QProgressBar *progressBar;
    QHBoxLayout *horizontalLayout_4;
    QLabel *label_message;
    QSpacerItem *horizontalSpacer_4;
    QPushButton *Button_PROGRAM;
    QPushButton *Button_VERIFY;
    QHBoxLayout *horizontalLayout_5;
    QLabel *label_5;
    QLabel *label_COUNT;
    QSpacerItem *horizontalSpacer_5;
    QLabel *label_4;
    QLabel *label_TIME;
    QLabel *label_6;
    QHBoxLayout *horizontalLayout_7;
    QCustomPlot *qwidget;

    void setupUi(QDialog *Dialog)
    {
        if (Dialog->objectName().isEmpty())
            Dialog->setObjectName(QString::fromUtf8("Dialog"));
        Dialog->setEnabled(true);
        Dialog->resize(417, 408);
        Dialog->setMinimumSize(QSize(417, 408));
        Dialog->setMaximumSize(QSize(417, 408));
        Dialog->setAcceptDrops(false);
        Dialog->setSizeGripEnabled(false);

        verticalLayout = new QVBoxLayout(Dialog);
        verticalLayout->setSpacing(6);
        verticalLayout->setContentsMargins(11, 11, 11, 11);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));

        horizontalLayout_6 = row("horizontalLayout_6");
        label = labelIn(Dialog, horizontalLayout_6, "label", 20);
        label_CPU = labelIn(Dialog, horizontalLayout_6, "label_CPU", 20);
        horizontalSpacer_6 = spacerIn(horizontalLayout_6, 40);
        label_VER = labelIn(Dialog, horizontalLayout_6, "label_VER", 20);
        verticalLayout->addLayout(horizontalLayout_6);

        horizontalLayout_3 = row("horizontalLayout_3");
        label_ip = labelIn(Dialog, horizontalLayout_3, "label_ip", 30);
        horizontalSpacer_3 = spacerIn(horizontalLayout_3, 40);
        usenet = new QCheckBox(Dialog);
        usenet->setObjectName(QString::fromUtf8("usenet"));
        usenet->setMaximumSize(QSize(16777215, 30));
        horizontalLayout_3->addWidget(usenet);
        label_com = labelIn(Dialog, horizontalLayout_3, "label_com", 30);
        comboBox_COM = new QComboBox(Dialog);
        comboBox_COM->setObjectName(QString::fromUtf8("comboBox_COM"));
        comboBox_COM->setMaximumSize(QSize(16777215, 30));
        horizontalLayout_3->addWidget(comboBox_COM);
        verticalLayout->addLayout(horizontalLayout_3);

        horizontalLayout = row("horizontalLayout");
        label_3 = labelIn(Dialog, horizontalLayout, "label_3", 30);
        lineEdit_FILE = new QLineEdit(Dialog);
        lineEdit_FILE->setObjectName(QString::fromUtf8("lineEdit_FILE"));
        lineEdit_FILE->setMaximumSize(QSize(16777215, 30));
        horizontalLayout->addWidget(lineEdit_FILE);
        Button_Browse = new QPushButton(Dialog);
        Button_Browse->setObjectName(QString::fromUtf8("Button_Browse"));
        Button_Browse->setMaximumSize(QSize(16777215, 30));
        horizontalLayout->addWidget(Button_Browse);
        // Verify sits with the file it checks, leaving the message line its width.
        Button_VERIFY = new QPushButton(Dialog);
        Button_VERIFY->setObjectName(QString::fromUtf8("Button_VERIFY"));
        Button_VERIFY->setMaximumSize(QSize(16777215, 30));
        horizontalLayout->addWidget(Button_VERIFY);
        verticalLayout->addLayout(horizontalLayout);

        horizontalLayout_2 = row("horizontalLayout_2");
        label_7 = labelIn(Dialog, horizontalLayout_2, "label_7", 30);
        label_MODIFIED = labelIn(Dialog, horizontalLayout_2, "label_MODIFIED", 30);
        horizontalSpacer_2 = spacerIn(horizontalLayout_2, 40);
        verticalLayout->addLayout(horizontalLayout_2);

        progressBar = new QProgressBar(Dialog);
        progressBar->setObjectName(QString::fromUtf8("progressBar"));
        progressBar->setValue(24);
        progressBar->setTextVisible(false);
        verticalLayout->addWidget(progressBar);

        horizontalLayout_4 = row("horizontalLayout_4");
        label_message = labelIn(Dialog, horizontalLayout_4, "label_message", 30);
        horizontalSpacer_4 = spacerIn(horizontalLayout_4, 40);
        Button_PROGRAM = new QPushButton(Dialog);
        Button_PROGRAM->setObjectName(QString::fromUtf8("Button_PROGRAM"));
        Button_PROGRAM->setMaximumSize(QSize(16777215, 30));
        horizontalLayout_4->addWidget(Button_PROGRAM);
        verticalLayout->addLayout(horizontalLayout_4);

        horizontalLayout_5 = row("horizontalLayout_5");
        label_5 = labelIn(Dialog, horizontalLayout_5, "label_5", 30);
        label_COUNT = labelIn(Dialog, horizontalLayout_5, "label_COUNT", 30);
        horizontalSpacer_5 = spacerIn(horizontalLayout_5, 44);
        label_4 = labelIn(Dialog, horizontalLayout_5, "label_4", 30);
        label_TIME = labelIn(Dialog, horizontalLayout_5, "label_TIME", 30);
        label_6 = labelIn(Dialog, horizontalLayout_5, "label_6", 30);
        verticalLayout->addLayout(horizontalLayout_5);

        horizontalLayout_7 = row("horizontalLayout_7");
        qwidget = new QCustomPlot(Dialog);
        qwidget->setObjectName(QString::fromUtf8("qwidget"));
        qwidget->setMinimumSize(QSize(400, 200));
        qwidget->setMaximumSize(QSize(16777215, 200));
        horizontalLayout_7->addWidget(qwidget);
        verticalLayout->addLayout(horizontalLayout_7);

        retranslateUi(Dialog);
        QObject::connect(Button_PROGRAM, SIGNAL(clicked()), Dialog, SLOT(ClickProgram()));
        QObject::connect(Button_VERIFY, SIGNAL(clicked()), Dialog, SLOT(ClickVerify()));
        QObject::connect(comboBox_COM, SIGNAL(currentIndexChanged(int)), Dialog, SLOT(SaveINI_COM(int)));
        QObject::connect(Button_Browse, SIGNAL(clicked()), Dialog, SLOT(ClickBrowse()));
        QObject::connect(lineEdit_FILE, SIGNAL(textChanged(QString)), Dialog, SLOT(SaveINI_File(QString)));
        QMetaObject::connectSlotsByName(Dialog);
    }

    void retranslateUi(QDialog *Dialog)
    {
        Q_UNUSED(Dialog);  // the title is the program entry's
        label->setText(QCoreApplication::translate("Dialog", "CPU:", nullptr));
        label_CPU->setText(QString());
        label_VER->setText(QString());
        label_ip->setText(QCoreApplication::translate("Dialog", "Network Server:", nullptr)
                          + QString::fromLatin1(DEFAULT_NET_SERVER) + QStringLiteral(":48"));
        usenet->setText(QCoreApplication::translate("Dialog", "Use Net", nullptr));
        label_com->setText(QCoreApplication::translate("Dialog", "COM:", nullptr));
        comboBox_COM->clear();
        QStringList entries;
        for (int number = 1; number <= 32; ++number)
            entries << QStringLiteral("COM %1").arg(number);
        comboBox_COM->insertItems(0, entries);
        label_3->setText(QCoreApplication::translate("Dialog", "File:", nullptr));
        Button_Browse->setText(QCoreApplication::translate("Dialog", "...", nullptr));
        label_7->setText(QCoreApplication::translate("Dialog", "modified:", nullptr));
        label_MODIFIED->setText(QCoreApplication::translate("Dialog", "TextLabel", nullptr));
        label_message->setText(QString());
        Button_PROGRAM->setText(QCoreApplication::translate("Dialog", "Program", nullptr));
        Button_VERIFY->setText(QCoreApplication::translate("Dialog", "Verify", nullptr));
        label_5->setText(QCoreApplication::translate("Dialog", "Count:", nullptr));
        label_COUNT->setText(QCoreApplication::translate("Dialog", "TextLabel", nullptr));
        label_4->setText(QCoreApplication::translate("Dialog", "Time:", nullptr));
        label_TIME->setText(QCoreApplication::translate("Dialog", "TextLabel", nullptr));
        label_6->setText(QCoreApplication::translate("Dialog", "s", nullptr));
    }

private:
    QHBoxLayout *row(const char *name)
    {
        auto *layout = new QHBoxLayout();
        layout->setSpacing(6);
        layout->setObjectName(QString::fromUtf8(name));
        return layout;
    }

    static QLabel *labelIn(QDialog *Dialog, QHBoxLayout *layout, const char *name, int maxHeight)
    {
        auto *widget = new QLabel(Dialog);
        widget->setObjectName(QString::fromUtf8(name));
        widget->setMaximumSize(QSize(16777215, maxHeight));
        layout->addWidget(widget);
        return widget;
    }

    static QSpacerItem *spacerIn(QHBoxLayout *layout, int width)
    {
        auto *spacer = new QSpacerItem(width, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        layout->addItem(spacer);
        return spacer;
    }
};

namespace Ui {
class Dialog : public Ui_Dialog {};
}  // namespace Ui

QT_END_NAMESPACE
