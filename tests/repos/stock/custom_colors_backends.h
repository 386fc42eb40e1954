#pragma once

#include "repos/custom_colors_repository.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace mosalo::test {

// One storage backend of the custom colours under test: a repository of the account "u1" over a
// fresh store of its own, and direct access to the stored document.
class CustomColorsBackend {
public:
    virtual ~CustomColorsBackend() = default;

    [[nodiscard]] virtual CustomColorsRepository &repository() = 0;
    // Stores the document directly, as another device would, and waits for the repository to
    // publish again.
    virtual void storeDocument(const Json &document) = 0;
    // The stored document, none while nothing is stored; a discarded value for a text that is
    // no JSON.
    [[nodiscard]] virtual std::optional<Json> storedDocument() = 0;
    // Makes every later write of the store fail.
    virtual void breakStore() = 0;
    // The number of lists published so far.
    [[nodiscard]] int publications() const { return publications_; }

protected:
    // Counts the repository's publications; call once the repository exists.
    void countPublications();
    // Runs the event loop until another list is published after `seen`; false after 5 s.
    bool waitForPublicationAfter(int seen);

private:
    int publications_ = 0;
};

// The synchronised store's backend, which can also store a `data` text that is no document.
class PowerSyncCustomColorsBackend final : public CustomColorsBackend {
public:
    PowerSyncCustomColorsBackend();
    ~PowerSyncCustomColorsBackend() override;

    CustomColorsRepository &repository() override;
    void storeDocument(const Json &document) override;
    // Stores `data` as the row's text, whatever it holds.
    void storeData(const std::string &data);
    std::optional<Json> storedDocument() override;
    void breakStore() override;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// "powersync" or "docstore".
[[nodiscard]] std::unique_ptr<CustomColorsBackend> makeCustomColorsBackend(const QString &name);
[[nodiscard]] QStringList customColorsBackendNames();

} // namespace mosalo::test
