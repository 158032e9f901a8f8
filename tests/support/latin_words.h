// What an English text left behind in a Russian one looks like: the words in Latin letters that
// are no name. Names pass: paths and file names, command-line options ("--las"), and the names
// the caller lists beside the file kinds (LAS, PNG, PDF).
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace kl58::test {

inline QStringList EnglishWords(const QString& text, const QStringList& names = {})
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    static const QRegularExpression fileName(QStringLiteral("\\.[A-Za-z]"));
    const QStringList allowed = names + QStringList{QStringLiteral("LAS"), QStringLiteral("PNG"), QStringLiteral("PDF")};
    QStringList found;
    for (QString token : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // Punctuation around a token is no part of it: «name», (path), "word",
        while (!token.isEmpty() && QStringLiteral("«»\"'()[],;:.").contains(token.back())) token.chop(1);
        while (!token.isEmpty() && QStringLiteral("«»\"'()[],;:").contains(token.front())) token.remove(0, 1);
        if (token.contains(QLatin1Char('/')) || token.startsWith(QLatin1Char('-')) || fileName.match(token).hasMatch()) continue;
        for (auto it = word.globalMatch(token); it.hasNext();) {
            const QString w = it.next().captured();
            if (!allowed.contains(w)) found << w;
        }
    }
    return found;
}

}  // namespace kl58::test
