#pragma once

#include "models/combined_stock_record.h"
#include "repos/drills_stock_repository.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>
#include <utility>

namespace mosalo::test {

// One storage backend of the drill stock under test: a repository over a fresh store of its own,
// and direct access to what the store holds, as another device would see it.
class StockBackend {
public:
    virtual ~StockBackend() = default;

    [[nodiscard]] virtual DrillsStockRepository &repository() = 0;
    // Stores a record under `id` directly and waits until the repository has published it.
    virtual void seed(const QString &id, const Json &fields) = 0;
    // Every stored record's fields with its id under "id", in the store's order.
    [[nodiscard]] virtual QList<Json> storedRecords() = 0;
    // Makes every later write of the store fail.
    virtual void breakStore() = 0;
    // Adds to one count of a stored record directly, as a download of another device's step
    // would, and returns without waiting for the repository to hear of it. Only the
    // synchronised store.
    virtual void addToStoredCount(const QString &, DrillType, double)
    {
        throw std::logic_error("This store cannot be changed behind the repository's back");
    }
};

// "powersync" or "docstore".
[[nodiscard]] std::unique_ptr<StockBackend> makeStockBackend(const QString &name);
// The backends every stock behaviour is checked on.
[[nodiscard]] QStringList stockBackendNames();

} // namespace mosalo::test
