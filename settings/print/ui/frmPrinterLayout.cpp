// The print dialog's controls: the printer, margin, mode and target frames.
#include "print/ui/frmPrinter.h"
#include "screens/FormBase.h"

#include "print/ui/frmPrintPreview.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/MsgBox.h"
#include "store/Options.h"
#include "print/PageSinks.h"
#include "store/PlainBox.h"
#include "print/PrintTitles.h"
#include "store/ProjectFile.h"
#include "store/TextInput.h"
#include "store/UiPort.h"
#include "store/WidthConvert.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace mk {

using namespace print;

// Creates the dialog's controls frame by frame, lays them out and connects them to the handlers.
// Margins and line width share one helper, so their text and arrow buttons reach entryChanged and
// step with the same limits. Events of these entries, the first target option and cmdBack also
// pass through eventFilter. The lists are left empty and some buttons hidden, so the dialog needs
// filling before use. It must run once, before anything touches the public control pointers, which
// are null until then.
void frmPrinter::build()
{
    // Hands the widget back, so that it can be named inside an addWidget call; the result is a
    // plain QWidget*, which is why typed members are assigned first and named afterwards.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // Widgets and layouts made below without a parent get one when their layout joins this tree,
    // and are then deleted with the dialog.
    auto* col = new QVBoxLayout(this);

    auto* fraPrinter = new QGroupBox(QStringLiteral("ﾌﾟﾘﾝﾀ"), this);
    named(fraPrinter, "fraPrinter");
    auto* gp = new QGridLayout(fraPrinter);
    gp->addWidget(named(new QLabel(QStringLiteral("プリンタ名：")), "lblPrinterName"), 0, 0);
    cboPrinter = new QComboBox;
    named(cboPrinter, "cboPrinter");
    cboPrinter->setToolTip(QStringLiteral("印刷するプリンタを選択してください。"));
    cboPrinter->setMinimumWidth(240);
    gp->addWidget(cboPrinter, 0, 1);
    cmdProperty = new QPushButton(QStringLiteral("ﾌﾟﾛﾊﾟﾃｨ"));
    named(cmdProperty, "cmdProperty");
    gp->addWidget(cmdProperty, 0, 2);
    gp->addWidget(named(new QLabel(QStringLiteral("場所：")), "lblPrinter"), 1, 0);
    lblPrinterInfo = new QLabel;
    named(lblPrinterInfo, "lblPrinterInfo");
    gp->addWidget(lblPrinterInfo, 1, 1);
    cmdPreview = new QPushButton(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    named(cmdPreview, "cmdPreview");
    gp->addWidget(cmdPreview, 1, 2);
    gp->setColumnStretch(1, 1);
    col->addWidget(fraPrinter);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* fraPaper = new QGroupBox(QStringLiteral("用紙"));
    named(fraPaper, "fraPaper");
    auto* gpp = new QGridLayout(fraPaper);
    gpp->addWidget(named(new QLabel(QStringLiteral("用紙サイズ：")), "lblPaper_0"), 0, 0);
    lblPaperSize = new QLabel;
    named(lblPaperSize, "lblPaperSize");
    gpp->addWidget(lblPaperSize, 0, 1);
    gpp->addWidget(named(new QLabel(QStringLiteral("印刷方向：")), "lblPaper_1"), 1, 0);
    lblOrientation = new QLabel(kPortrait);
    named(lblOrientation, "lblOrientation");
    gpp->addWidget(lblOrientation, 1, 1);
    gpp->setColumnStretch(1, 1);
    left->addWidget(fraPaper);

    auto* fraMargin = new QGroupBox(QStringLiteral("余白"));
    named(fraMargin, "fraMargin");
    auto* gm = new QGridLayout(fraMargin);
    // Makes one number entry with its arrow pair. The line edit is stored straight into the member
    // passed by reference; the caller places the returned layout and keeps the arrow widget.
    auto entry = [&](QLineEdit*& txt, const QString& name, const QString& updName, int min, int max) {
        txt = new QLineEdit;
        txt->setObjectName(name);
        txt->setFixedWidth(36);
        txt->setAlignment(Qt::AlignRight);
        txt->setMaxLength(3);
        txt->installEventFilter(this);
        // The capture copies the pointer as it is now, so txt must be assigned before this line.
        // textChanged also fires when code sets the text, so entryChanged runs then too, not just
        // on typing.
        connect(txt, &QLineEdit::textChanged, this, [this, txt, min, max] { entryChanged(txt, min, max); });
        auto* upd = new QWidget;
        upd->setObjectName(updName);
        auto* v = new QVBoxLayout(upd);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        for (int d : {+1, -1}) {
            auto* b = new QToolButton;
            b->setArrowType(d > 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setFixedSize(16, 11);
            // Holding an arrow down emits clicked repeatedly, and each one is a separate step by
            // d.
            b->setAutoRepeat(true);
            connect(b, &QToolButton::clicked, this, [this, txt, d, min, max] { step(txt, d, min, max); });
            v->addWidget(b);
        }
        auto* h = new QHBoxLayout;
        h->setSpacing(1);
        h->addWidget(txt);
        h->addWidget(upd);
        // The arrows are returned apart from the entry because psbSetPrinting has to disable both;
        // disabling this one widget covers its two buttons.
        return std::make_pair(h, upd);
    };
    const char16_t* sides[4] = {u"左", u"上", u"右", u"下"};
    for (int i = 0; i < 4; ++i) {
        auto [h, upd] = entry(txtMargin[i], QStringLiteral("txtMargin_%1").arg(i), QStringLiteral("updMargin_%1").arg(i),
                              kMarginMin, kMarginMax);
        upDowns[i] = upd;
        // Odd sides go to the second row, and each pair takes three columns (name, entry, mm). So
        // 左 (0) lands at row 0, column 0, 上 (1) at row 1, column 0, 右 (2) at row 0, column 3 and 下
        // (3) at row 1, column 3.
        const int r = i % 2, c = (i / 2) * 3;
        gm->addWidget(new QLabel(QString::fromUtf16(sides[i])), r, c);
        gm->addLayout(h, r, c + 1);
        gm->addWidget(new QLabel(QStringLiteral("mm")), r, c + 2);
    }
    auto [hw, updw] = entry(txtWidthLine, QStringLiteral("txtWidthLine"), QStringLiteral("updWidthLine"), kLineMin,
                            kLineMax);
    // The line width's arrows take the slot after the four margins; the index must stay in step
    // with psbSetPrinting.
    upDowns[4] = updw;
    gm->addWidget(new QLabel(QStringLiteral("線の太さ：")), 2, 0, 1, 1);
    gm->addLayout(hw, 2, 1);
    chkMargin = new QCheckBox;
    named(chkMargin, "chkMargin");
    gm->addWidget(chkMargin, 2, 3);
    cmdSave = new QPushButton(QStringLiteral("保存"));
    named(cmdSave, "cmdSave");
    gm->addWidget(cmdSave, 2, 4, 1, 2);
    left->addWidget(fraMargin);
    middle->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* fraPrintRange = new QGroupBox(QStringLiteral("印刷範囲"));
    named(fraPrintRange, "fraPrintRange");
    auto* gr = new QGridLayout(fraPrintRange);
    // Radio buttons exclude one another within the same parent, so the two frames keep the choice
    // of range independent of the choice of target.
    optMode[0] = new QRadioButton(QStringLiteral("今年１年間のスケジュール"));
    optMode[1] = new QRadioButton(QStringLiteral("指定"));
    named(optMode[0], "optMode_0");
    named(optMode[1], "optMode_1");
    gr->addWidget(optMode[0], 0, 0, 1, 4);
    gr->addWidget(optMode[1], 1, 0);
    for (int i = 0; i < 2; ++i) {
        cboYear[i] = new QComboBox;
        named(cboYear[i], i == 0 ? "cboYear_0" : "cboYear_1");
        gr->addWidget(cboYear[i], 2 + i, 1);
        gr->addWidget(new QLabel(i == 0 ? QStringLiteral("から") : QStringLiteral("まで")), 2 + i, 2);
        // activated fires only when the user picks an entry, even the same one again; filling or
        // setting the list from code does not call cboYear_Click.
        connect(cboYear[i], &QComboBox::activated, this, [this, i] { cboYear_Click(i); });
    }
    gr->setColumnStretch(3, 1);
    right->addWidget(fraPrintRange);

    auto* fraPrintObject = new QGroupBox(QStringLiteral("印刷対象"));
    named(fraPrintObject, "fraPrintObject");
    auto* go = new QVBoxLayout(fraPrintObject);
    for (int i = 0; i < 2; ++i) {
        optObject[i] = new QRadioButton;
        named(optObject[i], i == 0 ? "optObject_0" : "optObject_1");
        go->addWidget(optObject[i]);
    }
    // The button's own signals carry neither the mouse button nor the modifier keys that
    // optObject_MouseUp takes, hence the filter on the raw events.
    optObject[0]->installEventFilter(this);
    right->addWidget(fraPrintObject);
    middle->addLayout(right, 1);
    col->addLayout(middle);

    lblPrint = new QLabel;
    named(lblPrint, "lblPrint");
    // Its line is kept while it is hidden and its text never widens the
    // dialog: the buttons below stay where the user aims when a run starts.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    lblPrint->setSizePolicy(policy);
    // The label is still empty, so its own size hint cannot be relied on for the height of a text
    // line.
    lblPrint->setMinimumHeight(lblPrint->fontMetrics().height());
    lblPrint->hide();
    col->addWidget(lblPrint);

    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        cmdTest[i] = new QPushButton(i == 0 ? QStringLiteral("ﾃｽﾄ印刷（縦）") : QStringLiteral("ﾃｽﾄ印刷（横）"));
        named(cmdTest[i], i == 0 ? "cmdTest_0" : "cmdTest_1");
        buttons->addWidget(cmdTest[i]);
        connect(cmdTest[i], &QPushButton::clicked, this, [this, i] { cmdTest_Click(i); });
    }
    buttons->addStretch(1);
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ"));
    named(cmdHelp, "cmdHelp");
    helpOnF1(this);
    cmdHelp->setToolTip(QStringLiteral("この画面に関する説明を表示します。"));
    cmdPrint = new QPushButton(QStringLiteral("印刷"));
    named(cmdPrint, "cmdPrint");
    cmdPrint->setToolTip(QStringLiteral("印刷を開始します。"));
    // Enter starts the print unless another push button has the focus.
    cmdPrint->setDefault(true);
    cmdBack = new QPushButton(QStringLiteral("中止"));
    named(cmdBack, "cmdBack");
    cmdBack->setToolTip(QStringLiteral("印刷を中止します。"));
    cmdBack->installEventFilter(this);
    for (QPushButton* b : {cmdHelp, cmdPrint, cmdBack}) {
        b->setMinimumWidth(80);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);

    // A widget hidden explicitly stays hidden when the dialog is shown, so each of these appears
    // only after its own setVisible(true).
    for (QWidget* w : std::initializer_list<QWidget*>{cmdProperty, cmdPreview, chkMargin, cmdTest[0], cmdTest[1], cmdSave})
        w->setVisible(false);

    // Unlike activated, this signal also fires when code changes the selection, and gives -1 when
    // the list is cleared. Filling the list after this point therefore calls cboPrinter_Click.
    connect(cboPrinter, &QComboBox::currentIndexChanged, this, &frmPrinter::cboPrinter_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmPrinter::cmdPrint_Click);
    connect(cmdPreview, &QPushButton::clicked, this, &frmPrinter::cmdPreview_Click);
    connect(cmdProperty, &QPushButton::clicked, this, &frmPrinter::cmdProperty_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmPrinter::cmdSave_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmPrinter::cmdBack_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        gsbShowHelp(parentWidget() ? parentWidget()->window() : this, helptopic::Printing);
    });
}

} // namespace mk
