#pragma once

#include <QProxyStyle>

namespace dalvira {

// The program's style: the toolkit's own, except that the icons a menu bar takes when it is
// made, for an overflow arrow that our windows hardly ever show, are read from their files
// only when first drawn. Reading them at once probes every installed image plug-in, which
// loads each plug-in and its libraries into the process for nothing.
class DeferredIconsStyle final : public QProxyStyle {
public:
    // Takes over the style given, which the application need not make a second time.
    explicit DeferredIconsStyle(QStyle* toolkitStyle) : QProxyStyle(toolkitStyle) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace dalvira
