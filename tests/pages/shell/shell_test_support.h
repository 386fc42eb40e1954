#pragma once

#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "support/recording_analytics_sink.h"

#include <chrono>
#include <memory>

namespace mosalo::test {

// Analytics whose platform events are recorded; the collector's queue is never sent (its flush
// waits an hour, to an address nobody listens on).
struct RecordedAnalytics {
    RecordedAnalytics()
        : sink(std::make_shared<RecordingAnalyticsSink>())
    {
        AnalyticsCollectorSettings settings;
        settings.endpoint = QStringLiteral("http://127.0.0.1:9/api/events");
        settings.surface = QStringLiteral("linux");
        settings.flushDelay = std::chrono::hours(1);
        manager = std::make_unique<AnalyticsManager>(
            sink, std::make_unique<AnalyticsCollectorClient>(settings, offlineCollectorSources()));
    }

    std::shared_ptr<RecordingAnalyticsSink> sink;
    std::unique_ptr<AnalyticsManager> manager;
};

} // namespace mosalo::test
