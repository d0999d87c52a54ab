# The Debian package of component "tamsor": `make package`, or cpack with the
# CPackConfig.cmake of any build tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamsor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tamsor developers")
set(CPACK_PACKAGE_CONTACT "${TAMSOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of an IP-switching VPN service")
# Lines of the extended description stay under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION [=[
Tamsor signs in to a paid IP-switching service, lists its VPN lines by
province, city and carrier, dials the chosen line with PPTP, L2TP or SSTP
through NetworkManager and shows the new public IP address and its location.
.
It switches to a new IP on demand, reconnects after a drop or on a fixed
interval, can cut the network off when the tunnel falls, starts with the
desktop session and keeps an icon in the tray. A remembered password is kept
in the desktop's secret store, never in a file.]=])
set(CPACK_COMPONENTS_ALL tamsor)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAMSOR_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAMSOR_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The linked libraries come from dpkg-shlibdeps. What is loaded at run time
# cannot be seen there: Qt's platform plugins (no window without them; the
# wayland one too, so that the program runs natively in a Wayland session
# whatever else is installed, instead of through XWayland or not at all), libcurl
# (loaded at the first transfer) and a font with Chinese glyphs (every caption
# of the program is Chinese).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-wayland, libcurl4 (>= 7.88), fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei")
# The dialer is NetworkManager with its tunnel plug-ins; a remembered password
# needs a Secret Service provider.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "network-manager, network-manager-pptp, network-manager-l2tp, network-manager-sstp, gnome-keyring | keepassxc")

include(CPack)
