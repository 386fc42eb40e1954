/*
 * Flattens the kit sections into one list of header and kit rows and hands it to the keyed base
 * model, which compares it with the rows it holds. rowsOf() builds the rows and keyOf() gives each
 * its identity, while rowData() answers the view's roles from a row alone. Since keys carry the
 * comparison, a header's repeat number has to be settled before its row is added.
 */
#include "desktop/library/project_sections_model.h"

#include "blocs/list_roles.h"

#include <QHash>
#include <QVariant>

namespace mosalo {

namespace {

QVariant rowData(const ProjectSectionsRow &row, int role)
{
    if (row.isHeader()) {
        if (role == ListRole::title)
            return row.title.value_or(QString());
        if (role == ListRole::trailing)
            return row.count;
        return {};
    }
    if (role == ListRole::title)
        return row.kit->projectName.value_or(QString());
    if (role == ProjectSectionsModel::kitRole)
        return QVariant::fromValue(row.kit);
    return {};
}

} // namespace

ProjectSectionsModel::ProjectSectionsModel(QObject *parent)
    : KeyedListModel<ProjectSectionsRow, QString>(&ProjectSectionsModel::keyOf, rowData, parent)
{
}

void ProjectSectionsModel::setSections(const Sections &sections)
{
    setItems(rowsOf(sections));
}

QList<ProjectSectionsRow> ProjectSectionsModel::rowsOf(const Sections &sections)
{
    qsizetype size = 0;
    // A null section takes no room here and is skipped below.
    for (const SectionPtr &section : sections)
        size += section ? section->projects.size() + 1 : 0;
    QList<ProjectSectionsRow> rows;
    rows.reserve(size);
    QHash<QString, int> headersSoFar;
    for (const SectionPtr &section : sections) {
        if (!section)
            continue;
        ProjectSectionsRow header;
        header.kind = ProjectSectionsRow::Kind::header;
        header.status = section->status;
        header.title = section->title;
        header.count = static_cast<int>(section->projects.size());
        // The key is taken while repeat is still 0, so equal headers share one counter: two titled
        // "Gifts" get 0 and 1, and their keys end in "Gifts" and "Gifts#1".
        header.repeat = headersSoFar[keyOf(header)]++;
        rows.append(std::move(header));
        for (const Project &kit : section->projects) {
            ProjectSectionsRow row;
            row.kit = kit;
            rows.append(std::move(row));
        }
    }
    return rows;
}

QString ProjectSectionsModel::keyOf(const ProjectSectionsRow &row)
{
    if (row.isHeader()) {
        QString key = row.status ? QStringLiteral("section:status:") + toStoredName(*row.status)
                                 : QStringLiteral("section:title:") + row.title.value_or(QString());
        if (row.repeat > 0)
            key += QLatin1Char('#') + QString::number(row.repeat);
        return key;
    }
    return QStringLiteral("kit:") + row.kit->documentID.value_or(QString());
}

} // namespace mosalo
