# Addresses and identities of the services the program talks to. The defaults point at the
# local stand-in (mosalo-devserver) so that one machine runs the whole program; a release
# build sets them on the cmake command line.
set(MOSALO_DEVSERVER_PORT "8787" CACHE STRING "Port of the local stand-in services")
set(_local "http://127.0.0.1:${MOSALO_DEVSERVER_PORT}")

set(MOSALO_API_HOST "${_local}" CACHE STRING "Base address of the maker's API")
set(MOSALO_SYNC_SERVICE_URL "${_local}/sync" CACHE STRING "Base address of the sync service")
set(MOSALO_AUTH_SERVICE_URL "${_local}/auth/" CACHE STRING "Base address of the sign-in service")
set(MOSALO_AUTH_TOKEN_URL "${_local}/securetoken/" CACHE STRING "Base address of the sign-in token service")
set(MOSALO_AUTH_API_KEY "mosalo-local-key" CACHE STRING "Public API key of the sign-in service")
set(MOSALO_PHOTO_HOST "${_local}/photos" CACHE STRING "Base address of the photo storage")
set(MOSALO_EVENTS_HOST "${_local}" CACHE STRING "Host of the analytics collector")
set(MOSALO_FLAGS_HOST "${_local}/flags" CACHE STRING "Host of the feature-flag service")
set(MOSALO_FLAGS_CLIENT_KEY "sdk-mosalo-local" CACHE STRING "Client key of the features document")
set(MOSALO_REMOTE_CONFIG_URL "${_local}/remote-config" CACHE STRING "Remote configuration address")
set(MOSALO_UPDATE_FEED_URL "${_local}/api/desktop-updates" CACHE STRING "Base address of the update feed")
# The Ed25519 key that signs releases: the program takes only archives signed by its owner. The
# default is the stand-in's own key, whose seed the stand-in reads from its setting below; a
# release build sets the maker's public key and never ships the seed.
set(MOSALO_UPDATE_PUBLIC_KEY "8dq5k/GskI4nlk+kGFkR4ONjpsTZWNzZCgVQ6MNu+YA=" CACHE STRING "Base64 of the Ed25519 public key of releases")
set(MOSALO_DEVSERVER_UPDATE_SEED "ScTur/92govkEe3g/LNUmWY/YfXKUxLCbvl/wut1Cjg=" CACHE STRING "Base64 seed of the stand-in's release signing key")
set(MOSALO_SUPPORT_EMAIL "support@mosalo.app" CACHE STRING "Support e-mail address")
set(MOSALO_WEBSITE "https://mosalo.app" CACHE STRING "Web site of the product")
set(MOSALO_SOCIAL_PAGE_URL "https://www.facebook.com/mosaloapp" CACHE STRING "The maker's social page")
set(MOSALO_SOCIAL_APP_LINK "fb://page/mosaloapp" CACHE STRING "The social page in its own application")

if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
    set(_platform "macos")
else()
    set(_platform "linux")
endif()
set(MOSALO_PLATFORM "${_platform}" CACHE STRING "Platform word sent to the services")
set(MOSALO_BUILD_NUMBER "1" CACHE STRING "Build number sent to the services with the version")

configure_file(${CMAKE_SOURCE_DIR}/lib/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
