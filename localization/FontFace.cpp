// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "localization/FontFace.h"

#include <QFont>
#include <QFontDatabase>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char RequestedFaceProperty[] = "tzRequestedFace";

// The installed family of that name, as the font database spells it; empty when none is.
QString installedSpelling(const QStringList &families, const QString &family)
{
    for (const QString &installed : families)
        if (installed.compare(family, Qt::CaseInsensitive) == 0)
            return installed;
    return {};
}

} // namespace

namespace FontFace {

QString installed(const QString &family)
{
    if (family.isEmpty() || QFont::substitutes(family).isEmpty())
        return family; // nothing else to name, and no need to look
    const QStringList families = QFontDatabase::families();
    if (!installedSpelling(families, family).isEmpty())
        return family;
    // Substitutes come back in lower case.
    for (const QString &substitute : QFont::substitutes(family))
        if (const QString spelt = installedSpelling(families, substitute); !spelt.isEmpty())
            return spelt;
    return family;
}

void setFace(QWidget *widget, const QString &family)
{
    QFont font = widget->font();
    font.setFamily(installed(family));
    widget->setProperty(RequestedFaceProperty, family);
    widget->setFont(font);
}

QString requested(const QWidget *widget)
{
    const QVariant face = widget->property(RequestedFaceProperty);
    return face.isValid() ? face.toString() : widget->font().family();
}

} // namespace FontFace
