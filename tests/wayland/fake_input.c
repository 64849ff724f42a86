/* Moves the pointer and presses keys and buttons in a KWin session, for the journeys: KWin's
 * fake input interface (a privileged one: the session runs with its permission checks off).
 * Reads one command a line from stdin and answers "ok" once the compositor has had it:
 *   move X Y        the pointer to (X, Y) on the screen
 *   by DX DY        the pointer by (DX, DY)
 *   button N 1|0    a button (Linux button code: 272 left, 273 right) down or up
 *   key N 1|0       a key (Linux key code: 29 left Ctrl, 42 left Shift) down or up
 *   keystate        the key states KWin reports to any client ("keystate K S" lines, then "ok")
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"
#include "keystate-client-protocol.h"

static struct org_kde_kwin_fake_input* fake;
static struct org_kde_kwin_keystate* keystate;
static unsigned keystate_version;

static void global(void* data, struct wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
  (void)data;
  if (strcmp(iface, "org_kde_kwin_fake_input") == 0)
    fake = wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, version < 4 ? version : 4);
  else if (strcmp(iface, "org_kde_kwin_keystate") == 0) {
    keystate_version = version < 5 ? version : 5;
    keystate = wl_registry_bind(r, name, &org_kde_kwin_keystate_interface, keystate_version);
  }
}
static void global_remove(void* data, struct wl_registry* r, uint32_t name) { (void)data; (void)r; (void)name; }
static const struct wl_registry_listener registry_listener = {global, global_remove};

static void state_changed(void* data, struct org_kde_kwin_keystate* k, uint32_t key, uint32_t state) {
  (void)data; (void)k;
  printf("keystate %u %u\n", key, state);
}
static const struct org_kde_kwin_keystate_listener keystate_listener = {state_changed};

int main(void) {
  struct wl_display* d = wl_display_connect(NULL);
  if (!d) { fprintf(stderr, "fake_input: no Wayland display\n"); return 1; }
  struct wl_registry* r = wl_display_get_registry(d);
  wl_registry_add_listener(r, &registry_listener, NULL);
  wl_display_roundtrip(d);
  if (fake) org_kde_kwin_fake_input_authenticate(fake, "Orvella journeys", "moves the pointer for the checks");
  if (keystate) org_kde_kwin_keystate_add_listener(keystate, &keystate_listener, NULL);
  wl_display_roundtrip(d);
  /* Without fake input (a session with its permission checks on) only the key states are asked. */
  printf("ready fake-input %u keystate %u\n", fake ? wl_proxy_get_version((struct wl_proxy*)fake) : 0, keystate_version);
  fflush(stdout);
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    double a = 0, b = 0;
    unsigned n = 0, s = 0;
    if (!fake && strncmp(line, "keystate", 8) != 0)
      ;
    else if (sscanf(line, "move %lf %lf", &a, &b) == 2)
      org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_double(a), wl_fixed_from_double(b));
    else if (sscanf(line, "by %lf %lf", &a, &b) == 2)
      org_kde_kwin_fake_input_pointer_motion(fake, wl_fixed_from_double(a), wl_fixed_from_double(b));
    else if (sscanf(line, "button %u %u", &n, &s) == 2)
      org_kde_kwin_fake_input_button(fake, n, s);
    else if (sscanf(line, "key %u %u", &n, &s) == 2)
      org_kde_kwin_fake_input_keyboard_key(fake, n, s);
    else if (strncmp(line, "keystate", 8) == 0 && keystate)
      org_kde_kwin_keystate_fetchStates(keystate);
    wl_display_roundtrip(d);
    printf("ok\n");
    fflush(stdout);
  }
  wl_display_disconnect(d);
  return 0;
}
