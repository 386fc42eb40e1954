/*
 * Connects the custom colours to a single document of the account. The constructor subscribes to
 * it, and its snapshots go through publishStored to the listeners, while writes of the whole list
 * run in the background and log their failure.
 */
#include "repos/firestore_custom_colors_repository.h"

#include "platform/docstore/document_store.h"
#include "repos/background_write.h"
#include "sync/sync_schema.h"
#include "utils/logger.h"

namespace mosalo {

FirestoreCustomColorsRepository::FirestoreCustomColorsRepository(
    DocumentStore &store, QString uid, QObject *parent)
    : CustomColorsRepository(parent)
    , store_(store)
    , documentPath_(QStringLiteral("accounts/%1/configuration/customColors").arg(uid))
{
    subscription_ = store_.watchDocument(documentPath_);
    connect(subscription_.get(),
        &DocumentSubscription::snapshot,
        this,
        [this](const DocumentSnapshot &snapshot) {
            // Parsing happens inside the callback, so that an exception from it reaches
            // publishStored, which then refuses changes. A missing document, or one that is not an
            // object, is read as null JSON. Capturing the snapshot by reference works because
            // publishStored calls the function before it returns.
            publishStored([&snapshot] {
                const Json &data = snapshot.data.value_or(Json());
                return readCustomColorsJson(
                    data.is_object() ? data.value("customColors", Json()) : Json());
            });
        });
    connect(subscription_.get(), &DocumentSubscription::failed, this, [this](const QString &error) {
        logger().e(QStringLiteral("Error reading the custom colors: ") + error);
        publishStored([] { return StoredCustomColors {}; });
    });
}

FirestoreCustomColorsRepository::~FirestoreCustomColorsRepository() = default;

void FirestoreCustomColorsRepository::stopWatching()
{
    if (!subscription_)
        return;
    subscription_->cancel();
    subscription_.reset();
}

void FirestoreCustomColorsRepository::writeCustomColors(const Json &document)
{
    finishInBackground(
        store_.set(documentPath_, document), QStringLiteral("Error saving the custom colors: "));
}

} // namespace mosalo
