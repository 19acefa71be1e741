#include "window/scaled_design.h"

#include <QLabel>
#include <QListView>
#include <QStyle>

#include <cstdlib>
#include <string_view>

namespace tavrel {

namespace {

const ControlDesign& Find(std::span<const ControlDesign> controls, std::string_view name) {
    for (const ControlDesign& control : controls) {
        if (name == control.name) return control;
    }
    std::abort();  // a control the design does not hold
}

}  // namespace

void DrawAtScale(QWidget& window, QSize designSize, std::span<const ControlDesign> controls, double scale) {
    window.setFixedSize(Scaled(designSize, scale));
    window.setFont(StandardFont(scale));
    for (const ControlDesign& design : controls) {
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(design.name), Qt::FindDirectChildrenOnly);
        control->setFont(DesignFont(design, scale));
        control->setGeometry(Scaled(design.geometry, scale));
        if (design.sizesToText) control->adjustSize();
    }
}

void FitLabelFonts(QWidget& window, std::span<const ControlDesign> controls,
                   const std::function<QString(const QLabel*)>& widestText) {
    for (QLabel* label : window.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (Find(controls, label->objectName().toStdString()).sizesToText) continue;
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        label->setFont(FittingFont(label->font(), widestText(label), label->contentsRect(), flags, label));
    }
}

void FitListFont(QListView& list, const QString& widestLine) {
    const QStyle* style = list.style();
    const int textMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    const int room = list.width() - 2 * list.frameWidth() -
                     style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list) - textMargins;
    list.setFont(FittingFont(list.font(), widestLine, QRect(0, 0, room, list.height()),
                             Qt::AlignLeft | Qt::TextSingleLine, &list));
}

}  // namespace tavrel
