// The notification engine (see notification_engine.h).
#include "notification_engine.h"

#include <cstdio>
#include <unordered_map>

#include "notification_reader.h"
#include "platform/fs.h"
#include "state_file.h"

namespace dovrin {
namespace {

// The group a toner state belongs to: 3 (low), 4 (replace), 1 normal, 0 nothing.
int toner_class(int state) {
  if (state == 2 || state == 5 || state == 7) return kTonerLowGroup;
  if (state == 3 || state == 6) return kTonerReplaceGroup;
  return state == 1 ? 1 : 0;
}
int drum_class(int state) {
  if (state == 2 || state == 3) return kDrumGroup;
  return state == 1 ? 1 : 0;
}

bool due(std::int64_t data_time, std::int64_t since, int delay_hours) {
  return data_time - since >= static_cast<std::int64_t>(delay_hours) * kSecondsPerHour;
}

int renumbered(int group) {
  switch (group) {
    case 5: return 6;
    case 6: return 7;
    case 7: return 8;
    case 8: return 9;
    case 9: return 5;
    default: return group;
  }
}

std::size_t toner_slot(int group) { return static_cast<std::size_t>(group - kTonerLowGroup); }
std::size_t entries(int count) { return static_cast<std::size_t>(count < 0 ? 0 : count > kColourCount ? kColourCount : count); }
bool in_range(int g) { return g >= 1 && g <= kGroupCount; }

}  // namespace

void ClassifyDevices(std::vector<NotifiedDevice>& devices, const NotificationSettings& settings,
                     const ErrorGroupTable& groups, const Tracer& trace) {
  for (NotifiedDevice& device : devices) {
    if (!settings.ignore_sleep && (device.status_code == kSleepStatus || device.status_code == kReadyStatus)) {
      device.status_code = kReadyStatus;
    }
    if (device.error_group != kNoGroup && device.error_group != 0) {
      device.group = renumbered(device.error_group);
      device.group_name = groups.Name(device.group);
    } else {
      device.group = groups.Classify(device.status_code, device.group_name);
    }
    trace("%s %s StatusID: %d\n", device.device_id.c_str(), device.group);
  }
}

void MergeDevices(std::vector<NotifiedDevice>& known, std::vector<NotifiedDevice>& data, const Tracer& trace) {
  // The first known printer of each device id, found by hashing so that large sites merge in
  // linear time.
  std::unordered_map<std::string, std::size_t> first_by_id;
  for (std::size_t i = 0; i < known.size(); ++i) first_by_id.emplace(known[i].device_id, i);
  for (NotifiedDevice& fresh : data) {
    auto found = first_by_id.find(fresh.device_id);
    if (found == first_by_id.end()) {
      trace("%s Add New ntfDevices deviceID:%s \n", fresh.device_id.c_str());
      first_by_id.emplace(fresh.device_id, known.size());
      known.push_back(std::move(fresh));  // the data gave a fresh state: flags clear, times 0
      continue;
    }
    NotifiedDevice* match = &known[found->second];
    trace("%s Find ntfDevices deviceID:%s \n", fresh.device_id.c_str());
    match->port_name = fresh.port_name;
    match->model = fresh.model;
    match->serial = fresh.serial;
    match->page_count = fresh.page_count;
    match->data_time = fresh.data_time;
    match->header_name = fresh.header_name;
    match->toner_valid = fresh.toner_valid;
    match->toner_state = fresh.toner_state;
    match->toner_count = fresh.toner_count;
    match->drum_valid = fresh.drum_valid;
    match->drum_state = fresh.drum_state;
    match->drum_count = fresh.drum_count;
    match->replace_count = fresh.replace_count;
    match->group = fresh.group;
    match->group_name = fresh.group_name;
  }
}

void ResolvedPass(std::vector<NotifiedDevice>& known, const NotificationSettings& settings, NotificationSender& sender) {
  for (NotifiedDevice& device : known) {
    if (device.toner_valid) {
      for (int group : {kTonerLowGroup, kTonerReplaceGroup}) {
        for (std::size_t j = 0; j < entries(device.toner_count); ++j) {
          bool& flag = device.toner_flag[toner_slot(group)][j];
          if (toner_class(device.toner_state[j]) != 1 || !flag) continue;
          if (settings.replace_count_check && !(device.saved_replace_count[j] < device.replace_count[j])) continue;
          if (sender.SendResolvedMail(group, device, true, static_cast<int>(j)) == 1) flag = false;
          device.toner_time[toner_slot(group)][j] = 0;
        }
      }
    }
    if (device.drum_valid) {
      for (std::size_t j = 0; j < entries(device.drum_count); ++j) {
        if (drum_class(device.drum_state[j]) != 1 || !device.drum_flag[j]) continue;
        if (sender.SendResolvedMail(kDrumGroup, device, device.drum_count != 1, static_cast<int>(j)) == 1) {
          device.drum_flag[j] = false;
        }
        device.drum_time[j] = 0;
      }
    }
    if (device.group != 0) continue;
    for (int g = 1; g <= kGroupCount; ++g) {
      if ((g == kTonerLowGroup || g == kTonerReplaceGroup) && device.toner_valid) continue;
      if (g == kDrumGroup && device.drum_valid) continue;
      if (settings.Send(g) && device.group_flag[static_cast<std::size_t>(g - 1)]) {
        sender.SendResolvedMail(g, device, false, 0);  // the reset clears the flag whatever the result
      }
    }
  }
}

void ResetCleared(std::vector<NotifiedDevice>& known) {
  for (NotifiedDevice& device : known) {
    if (device.group != 0) continue;
    device.group_flag.fill(false);
    device.group_time.fill(0);
  }
}

void ErrorPass(std::vector<NotifiedDevice>& known, const NotificationSettings& settings, const ErrorGroupTable& groups,
               NotificationSender& sender) {
  for (NotifiedDevice& device : known) {
    const std::int64_t now = device.data_time;
    if (device.toner_valid) {
      for (int group : {kTonerLowGroup, kTonerReplaceGroup}) {
        for (std::size_t j = 0; j < entries(device.toner_count); ++j) {
          const int state = device.toner_state[j];
          if (toner_class(state) != group || !settings.Send(group)) continue;
          bool& flag = device.toner_flag[toner_slot(group)][j];
          std::int64_t& since = device.toner_time[toner_slot(group)][j];
          const bool replaced = settings.replace_count_check && device.saved_replace_count[j] < device.replace_count[j];
          if (flag && settings.Once(group) && !replaced) continue;
          if (state == 2 && device.toner_flag[toner_slot(kTonerReplaceGroup)][j]) continue;
          if (since == 0) since = now;
          if (due(now, since, settings.Delay(group)) &&
              sender.SendErrorMail(groups.Name(group), device, true, static_cast<int>(j)) == 1) {
            flag = true;
          }
        }
      }
    }
    if (device.drum_valid) {
      for (std::size_t j = 0; j < entries(device.drum_count); ++j) {
        if (drum_class(device.drum_state[j]) != kDrumGroup || !settings.Send(kDrumGroup)) continue;
        if (device.drum_flag[j] && settings.Once(kDrumGroup)) continue;
        if (device.drum_time[j] == 0) device.drum_time[j] = now;
        if (due(now, device.drum_time[j], settings.Delay(kDrumGroup)) &&
            sender.SendErrorMail(groups.Name(kDrumGroup), device, device.drum_count != 1, static_cast<int>(j)) == 1) {
          device.drum_flag[j] = true;
        }
      }
    }
    const int g = device.group;
    // A group outside 1 to 15 has no settings of its own and gets no mail.
    if (!in_range(g)) continue;
    if ((g == kTonerLowGroup || g == kTonerReplaceGroup) && device.toner_valid) continue;
    if (g == kDrumGroup && device.drum_valid) continue;
    const std::size_t slot = static_cast<std::size_t>(g - 1);
    if (!settings.Send(g) || (device.group_flag[slot] && settings.Once(g))) continue;
    if (device.group_time[slot] == 0) device.group_time[slot] = now;
    if (due(now, device.group_time[slot], settings.Delay(g)) &&
        sender.SendErrorMail(device.group_name, device, false, 0) == 1) {
      device.group_flag[slot] = true;
      if (!settings.Once(g)) device.group_time[slot] = now;
    }
  }
}

void ProcessNotifications(std::vector<NotifiedDevice>& known, std::vector<NotifiedDevice>& data,
                          const NotificationSettings& settings, const ErrorGroupTable& groups,
                          NotificationSender& sender, const Tracer& trace) {
  ClassifyDevices(data, settings, groups, trace);
  MergeDevices(known, data, trace);
  if (settings.resolved_mails) ResolvedPass(known, settings, sender);
  ResetCleared(known);
  ErrorPass(known, settings, groups, sender);
}

int RunNotification(MailerContext& context, const NotificationSettings& settings, const SmtpAccount& account,
                    SmtpLibrary& smtp, NotificationSender& sender, const NotificationFiles& files) {
  const Tracer& trace = context.trace;
  trace("%s checkNotification()\n");
  smtp.WinsockStart();
  const int check = smtp.CheckMailServerEx(account);
  trace("%s SMTPCheckMailServerEx() status = %d \n", check);
  if (check != 0) {
    std::fprintf(stderr, "dovrin: the SMTP account check failed (result %d); no notification is sent\n", check);
    smtp.WinsockClose();
    return -1;
  }

  std::vector<NotifiedDevice> known;
  if (auto bytes = platform::fs::read_file(files.state)) {
    double version = 0;
    if (ParseStateFile(platform::fs::text_from_disk(*bytes), known, version) == StateReadResult::VersionError) {
      trace("%s File[zentarinotif.dat] VersionError Version = %f\n", version);
    }
  } else {
    trace("%s File[zentarinotif.dat] cannot open\n");
  }

  std::vector<NotifiedDevice> data;
  if (!ReadNotificationFile(files.data, data)) {
    std::fprintf(stderr, "dovrin: %s cannot be read or names no printer; no notification is sent\n", files.data.c_str());
    smtp.WinsockClose();
    return -1;
  }
  ProcessNotifications(known, data, settings, context.tables.error_groups, sender, trace);

  for (NotifiedDevice& device : known) device.saved_replace_count = device.replace_count;
  if (platform::fs::write_file_atomic(files.state, FormatStateFile(known))) {
    trace("%s zentarinotif.dat made\n");
  } else {
    trace("%s File[zentarinotif.dat] cannot open to write\n");
    std::fprintf(stderr, "dovrin: %s cannot be written; mails already sent may be sent again\n", files.state.c_str());
  }
  return 1;
}

}  // namespace dovrin
