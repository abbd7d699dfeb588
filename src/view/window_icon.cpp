#include "view/window_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace spotmira {

QIcon desktopIcon(const QString &iconName)
{
    // Drawn here rather than through an icon-engine plugin, which a plain Qt install lacks.
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(iconName));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace spotmira
