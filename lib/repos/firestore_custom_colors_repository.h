#pragma once

#include "repos/custom_colors_repository.h"

#include <memory>

namespace mosalo {
class DocumentStore;
class DocumentSubscription;

// The custom colours in the document "accounts/<uid>/configuration/customColors" of the
// document store.
class FirestoreCustomColorsRepository final : public CustomColorsRepository {
    Q_OBJECT
public:
    // `store` must outlive the repository.
    FirestoreCustomColorsRepository(DocumentStore &store, QString uid, QObject *parent = nullptr);
    ~FirestoreCustomColorsRepository() override;

protected:
    void writeCustomColors(const Json &document) override;
    void stopWatching() override;

private:
    DocumentStore &store_;
    QString documentPath_;
    std::unique_ptr<DocumentSubscription> subscription_;
};

} // namespace mosalo
