#include "window/main_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "window/bib_field.h"
#include "window/colours.h"
#include "window/window_design.h"

namespace tavrel {

namespace {

std::array<QLabel*, kLabelCount> CreateLabels(QWidget* window) {
    std::array<QLabel*, kLabelCount> labels{};
    for (const LabelDesign& design : InstructionLabels()) {
        auto* label = new QLabel(QString::fromUtf8(design.text), window);
        label->setObjectName(QString::fromLatin1(design.name));
        label->setAlignment(design.alignment | Qt::AlignTop);
        label->setWordWrap(!DesignOf(design.name).sizesToText);
        if (design.red) SetTextColour(label, kRed);
        label->setVisible(design.shownAtFirst);
        labels[design.index] = label;
    }
    return labels;
}

}  // namespace

MainControls CreateMainControls(QWidget* window) {
    MainControls controls{};
    controls.lblClock = new QLabel(window);
    controls.lblClock->setObjectName(QStringLiteral("lblClock"));
    controls.lblClock->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetTextColour(controls.lblClock, Qt::black);

    controls.lblChrono = new QLabel(window);
    controls.lblChrono->setObjectName(QStringLiteral("lblChrono"));
    controls.lblChrono->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetTextColour(controls.lblChrono, kRed);

    // Lies over the race clock until the start.
    controls.cmdStart = new QPushButton(QStringLiteral("START"), window);
    controls.cmdStart->setObjectName(QStringLiteral("cmdStart"));
    controls.cmdStart->setDefault(true);
    controls.cmdStart->hide();

    controls.txtBorstnr = new BibField(window);
    controls.txtBorstnr->setObjectName(QStringLiteral("txtBorstnr"));
    controls.txtBorstnr->setAlignment(Qt::AlignCenter);
    controls.txtBorstnr->hide();

    // A view over the recorder's own lines (set on Attach): with uniform item
    // sizes it lays out and draws what is on screen, however long the race.
    controls.lstFinish = new QListView(window);
    controls.lstFinish->setObjectName(QStringLiteral("lstFinish"));
    controls.lstFinish->setSelectionMode(QAbstractItemView::SingleSelection);
    controls.lstFinish->setUniformItemSizes(true);
    controls.lstFinish->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A menu of its own would take the keys meant for the bib-number field.
    controls.lstFinish->setContextMenuPolicy(Qt::NoContextMenu);

    controls.txtTeller = new QLineEdit(window);
    controls.txtTeller->setObjectName(QStringLiteral("txtTeller"));
    controls.txtTeller->setAlignment(Qt::AlignCenter);
    controls.txtTeller->setReadOnly(true);

    controls.labels = CreateLabels(window);

    controls.lblAuteur = new QLabel(ContactText(), window);
    controls.lblAuteur->setObjectName(QStringLiteral("lblAuteur"));
    controls.lblAuteur->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    controls.lblAuteur->setAttribute(Qt::WA_TranslucentBackground);
    SetTextColour(controls.lblAuteur, kDarkBlue);

    // Only these take the focus, in this order, until the race runs (the
    // window keeps it in the bib-number field then).
    for (QWidget* child : window->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
    for (QWidget* control : {static_cast<QWidget*>(controls.cmdStart), static_cast<QWidget*>(controls.txtBorstnr),
                             static_cast<QWidget*>(controls.lstFinish), static_cast<QWidget*>(controls.txtTeller)}) {
        control->setFocusPolicy(Qt::StrongFocus);
    }
    QWidget::setTabOrder(controls.cmdStart, controls.txtBorstnr);
    QWidget::setTabOrder(controls.txtBorstnr, controls.lstFinish);
    QWidget::setTabOrder(controls.lstFinish, controls.txtTeller);
    return controls;
}

}  // namespace tavrel
