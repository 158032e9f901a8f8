// The one part of OperatorText that needs Qt: the translation, apart so that the rest builds alone.
#include <QCoreApplication>
#include <QString>

#include "hostio/operator_text.h"

namespace kl58::host {

QString OperatorText::Shown() const
{
    if (!m_source) return QString::fromStdString(m_verbatim);
    std::vector<std::string> pieces;
    pieces.reserve(m_args.size());
    for (const OperatorText& arg : m_args) pieces.push_back(arg.Shown().toStdString());
    return QString::fromStdString(Fill(QCoreApplication::translate("OperatorText", m_source).toStdString(), pieces));
}

}  // namespace kl58::host
