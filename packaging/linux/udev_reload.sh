# SPDX-License-Identifier: MIT
# Shared body of the postinst and postrm: makes udev read its rules again and applies them
# to the hidraw nodes of WINCTRL panels (USB vendor 0x4098) already plugged in, so a panel
# is usable (or no longer) at once instead of after a replug. Does nothing where udev does
# not run (a chroot, a container, a build root); never fails the package operation.
# DPKG_ROOT is set by dpkg when it installs into another root.
torvane_udev_reload() {
  [ -e "${DPKG_ROOT:-}/run/udev/control" ] || return 0
  command -v udevadm >/dev/null 2>&1 || return 0
  udevadm control --reload-rules || return 0
  for node in "${DPKG_ROOT:-}"/sys/class/hidraw/*; do
    [ -r "$node/device/uevent" ] || continue
    # HID_ID=0003:00004098:0000BB37: bus, vendor, product.
    if grep -qi '^HID_ID=[0-9a-f]*:00004098:' "$node/device/uevent"; then
      udevadm trigger --action=change "$node" || true
    fi
  done
  return 0
}
