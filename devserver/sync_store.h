#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mosalo::devserver {

// One change of an upload, already checked against the account it is applied to.
struct SyncWrite {
    enum class Kind { put, patch, remove };
    Kind kind = Kind::put;
    QString table;
    QString rowId;
    // JSON object text of the columns; empty for removes.
    QByteArray data;
    // For patches, the JSON object text of the previous values of changed list columns, or
    // empty: those columns are merged entry by entry (mergedColumn()).
    QByteArray old {};
};

// One entry of an account's op log, in the form the download stream sends it.
struct SyncOp {
    qint64 opId = 0;
    bool isRemove = false;
    QString table;
    QString rowId;
    // JSON object text of the whole row after the change; empty for removes.
    QByteArray data;
    quint32 checksum = 0;
};

// What a checkpoint says about an account's bucket.
struct SyncBucketState {
    qint64 lastOpId = 0;
    // Wrapping sum of every op's checksum, superseded and removing ops included: a client that
    // applies the ops in order holds the same sum, whatever op it resumed after.
    quint32 checksum = 0;
    qint64 count = 0;

    bool operator==(const SyncBucketState &) const = default;
};

// The stand-in sync service's data: per account the current rows of the synchronised tables,
// the op log the download stream serves and the write checkpoints of its clients, kept in one
// SQLite file so that it survives restarts. It trusts its callers: checking who may write what
// is the routes' job.
class SyncStore final : public QObject {
    Q_OBJECT
public:
    // Opens or creates "sync.db" in `folder`.
    explicit SyncStore(const QString &folder, QObject *parent = nullptr);
    ~SyncStore() override;

    // Applies the writes in order, all or none, one new op per changed row. A patch or delete of
    // a row that does not exist changes nothing: a row deleted on one device stays deleted when
    // another device's edit of it arrives later. A patch sets its columns, except that a list
    // column whose previous value it carries gets what the patch added, removed and changed in
    // it, so that what another device changed in the list meanwhile stays. Returns false when the
    // file could not be written (nothing is applied then).
    bool apply(const QString &uid, const std::vector<SyncWrite> &writes);
    [[nodiscard]] SyncBucketState bucketState(const QString &uid) const;
    // The account's ops with after < op id <= upTo, oldest first, at most `limit` of them.
    [[nodiscard]] std::vector<SyncOp> ops(
        const QString &uid, qint64 after, qint64 upTo, int limit) const;
    // The current JSON object text of a row, or absent.
    [[nodiscard]] std::optional<QByteArray> row(
        const QString &uid, const QString &table, const QString &rowId) const;
    // One column of every current row of an account's table, by row id: the column's text, or
    // absent when the row does not hold it as text. `column` is a plain name of the schema.
    [[nodiscard]] std::vector<std::pair<QString, std::optional<QString>>> textColumn(
        const QString &uid, const QString &table, const QString &column) const;
    // Removes every row, op and write checkpoint of the account, all or none; false when the file
    // could not be written. Says nothing to open streams: a deleted account's streams are ended
    // by the routes, since its tokens no longer count.
    bool deleteAccount(const QString &uid);
    // Records the account's last op id as the client's write checkpoint and returns it, or absent
    // when the file could not be written.
    std::optional<qint64> recordWriteCheckpoint(const QString &uid, const QString &clientId);
    [[nodiscard]] std::optional<qint64> writeCheckpoint(
        const QString &uid, const QString &clientId) const;

Q_SIGNALS:
    void accountChanged(const QString &uid);
    void writeCheckpointRecorded(const QString &uid, const QString &clientId);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace mosalo::devserver
